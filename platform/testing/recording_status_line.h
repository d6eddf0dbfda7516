#pragma once
// A status line for tests: what each field shows, and every change in order.
#include <array>
#include <string>
#include <vector>

#include "platform/status_line.h"

namespace tavlin {

class TRecordingStatusLine final : public IStatusLine {
 public:
  std::array<std::string, StatusFieldCount> Fields;
  std::vector<std::string> Changes;  // "field=text", field as its number

  void SetField(TStatusField field, std::string_view text) override {
    Fields[static_cast<std::size_t>(field)] = std::string(text);
    Changes.push_back(std::to_string(static_cast<std::size_t>(field)) + "=" + std::string(text));
  }
  const std::string& operator[](TStatusField field) const { return Fields[static_cast<std::size_t>(field)]; }
};

}  // namespace tavlin

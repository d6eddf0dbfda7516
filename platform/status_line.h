#pragma once
// The status line under the screen: a row of short texts, one for each field, in the order of the
// fields. An empty text hides its field. A later count (say, characters that could not be sent)
// gets a field of its own here and is shown beside the port's state.
#include <cstddef>
#include <string_view>

namespace tavlin {

enum class TStatusField : std::size_t {
  Port,       // "Com1 /dev/ttyUSB0"
  Line,       // "115200 8N1, RTS/CTS"
  PortState,  // "open", "not open: in use by PID 1234", "device gone"
  LostBytes,  // "12 bytes lost"
  InputMode,  // "Off HZ", "HZ on", "Auto HZ"
};
inline constexpr std::size_t StatusFieldCount = 5;

class IStatusLine {
 public:
  virtual ~IStatusLine() = default;
  virtual void SetField(TStatusField field, std::string_view text) = 0;
};

}  // namespace tavlin

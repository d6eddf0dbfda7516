#pragma once
// Message boxes and the alert sound on Qt.
#include "core/bell.h"
#include "platform/message_box.h"

namespace tavlin {

class TQtMessageBox final : public IMessageBox {
 public:
  int MessageBox(std::string_view text, std::string_view caption, unsigned flags) override;
};

class TQtBell final : public TBell {
 public:
  void MessageBeep(unsigned type) override;
};

}  // namespace tavlin

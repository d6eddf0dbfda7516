#pragma once
// The desktop's clipboard and X's PRIMARY selection through QClipboard. On a desktop without a
// PRIMARY selection (Wayland without it) that kind reads empty and takes nothing.
#include "platform/clipboard.h"

namespace tavlin {

class TQtClipboard final : public IClipboard {
 public:
  std::string Text(TClipboardKind kind) const override;
  void SetText(TClipboardKind kind, std::string_view utf8) override;
};

}  // namespace tavlin

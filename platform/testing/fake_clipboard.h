#pragma once
// Both clipboards as two strings, with a count of the writes to each.
#include <string>

#include "platform/clipboard.h"

namespace tavlin {

class TFakeClipboard final : public IClipboard {
 public:
  std::string Clipboard, Primary;
  int ClipboardSets = 0, PrimarySets = 0;

  std::string Text(TClipboardKind kind) const override {
    return kind == TClipboardKind::Primary ? Primary : Clipboard;
  }
  void SetText(TClipboardKind kind, std::string_view utf8) override {
    (kind == TClipboardKind::Primary ? Primary : Clipboard) = std::string(utf8);
    ++(kind == TClipboardKind::Primary ? PrimarySets : ClipboardSets);
  }
};

}  // namespace tavlin

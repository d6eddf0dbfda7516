#pragma once
// The desktop's clipboards as the terminal window uses them: the clipboard that Copy and Paste
// work on, and X's PRIMARY selection, which a selection sets and the middle button pastes. Text is
// UTF-8 both ways.
#include <string>
#include <string_view>

namespace tavlin {

enum class TClipboardKind { Clipboard, Primary };

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  // The text of the kind; empty when it holds none (or no text).
  virtual std::string Text(TClipboardKind kind) const = 0;
  virtual void SetText(TClipboardKind kind, std::string_view utf8) = 0;
};

}  // namespace tavlin

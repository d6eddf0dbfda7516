#include "core/keyboard.h"

namespace tavlin {

namespace {

constexpr Byte kBackspace = 8;
constexpr Byte kReturn = 13;
constexpr Byte kDelete = 127;

std::string OneByte(Byte b) { return std::string(1, static_cast<char>(b)); }

}  // namespace

std::vector<std::string> EncodeTypedChar(Byte code, bool hzOff, const TTermModes& modes) {
  std::vector<std::string> writes;
  const Byte candidate = code == kBackspace ? kDelete : code;
  // Each write is kept only when it holds a byte other than 0: a NUL string writes nothing.
  auto add = [&writes](std::string s) {
    if (!s.empty() && s[0] != 0) writes.push_back(std::move(s));
  };

  if (hzOff) {
    add(OneByte(candidate));
  } else if (candidate == ' ') {
    add("!!");  // the GB2312 ideographic space in its 7-bit form
  } else if ((candidate >= '!' && candidate <= 'z') || candidate == '|') {
    // The full-width form of ASCII: row 3 of GB2312, "#" then the character.
    add("#");
    add(OneByte(candidate));
  } else {
    // A byte from an input method, or a control code: its 7-bit form. Backspace stays 8 here.
    add(OneByte(static_cast<Byte>(code & 0x7F)));
  }

  if (modes.AutoHzAfterReturn && !writes.empty() && static_cast<Byte>(writes.back()[0]) == kReturn)
    writes.emplace_back("~{");
  return writes;
}

std::optional<std::string> EncodeKeyDown(int virtualKey, bool ctrlDown) {
  if (ctrlDown) return std::nullopt;
  auto sequence = [](char letter) { return std::string{'\x1b', '[', letter}; };
  switch (virtualKey) {
    case VK_END: return sequence('K');
    case VK_HOME: return sequence('H');
    case VK_LEFT: return sequence('D');
    case VK_UP: return sequence('A');
    case VK_RIGHT: return sequence('C');
    case VK_DOWN: return sequence('B');
    case VK_DELETE: return OneByte(kDelete);
    default: return std::nullopt;
  }
}

}  // namespace tavlin

#pragma once
// A Qt key press as the terminal receives it: the virtual-key code of its WM_KEYDOWN, the control
// codes of its WM_CHAR messages and the characters of its WM_UNICHAR messages, with the modifiers
// and the keypad told in lParam (platform/messages.h). Characters stay Unicode here: the window's
// input encodes them in the port's encoding.
#include <QString>
#include <Qt>
#include <cstdint>
#include <string>

namespace tavlin {

// What a key press or a commit types: control codes (WM_CHAR) or characters (WM_UNICHAR).
struct TTypedKey {
  std::string Controls;
  std::u32string Text;
};

// 0 for a key that has no virtual-key code here.
int VirtualKeyFromQt(int qtKey);
// The KEY_ flags of messages.h for the modifiers of a key press.
uint32_t KeyFlagsFromQt(Qt::KeyboardModifiers modifiers);

// What a key press types: Backspace 8, Tab 9, Enter 13, Esc 27, Ctrl with a letter its control code,
// text as its characters (control characters in it come from their keys). Keys that type nothing
// give nothing; an Alt combination gives its text, which the input sends with ESC before it in the
// ANSI emulation and leaves to the menu in today's.
TTypedKey TypedKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);

// Text committed by an input method, as characters.
std::u32string CommittedText(const QString& text);

}  // namespace tavlin

/*
 * Translates a Qt key press into the codes, flags and characters that the window's messages carry.
 * The functions keep no state and answer separately, so a key may have a code and type nothing, or
 * type a character and have code 0. Typed and committed text pass through the same filter.
 */
#include "platform/qt/qt_keys.h"

#include <QList>

#include "platform/messages.h"

namespace tavlin {

int VirtualKeyFromQt(int key) {
  switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Plus:
    case Qt::Key_Equal: return 0xBB;  // VK_OEM_PLUS
    case Qt::Key_Minus:
      return 0xBD;  // VK_OEM_MINUS
    // The keypad's others, which the ANSI emulation sends as keys in application mode.
    case Qt::Key_Asterisk: return 0x6A;  // VK_MULTIPLY
    // Only the key is seen here, so the main row's period gives this code too; KEY_KEYPAD in the
    // flags tells the keypad's apart.
    case Qt::Key_Period: return 0x6E;    // VK_DECIMAL
    case Qt::Key_Slash: return 0x6F;     // VK_DIVIDE
    default: break;
  }
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return 112 + (key - Qt::Key_F1);
  return 0;
}

uint32_t KeyFlagsFromQt(Qt::KeyboardModifiers modifiers) {
  uint32_t flags = 0;
  if (modifiers & Qt::ShiftModifier) flags |= KEY_SHIFT;
  if (modifiers & Qt::ControlModifier) flags |= KEY_CONTROL;
  if (modifiers & Qt::AltModifier) flags |= KEY_ALT;
  if (modifiers & Qt::KeypadModifier) flags |= KEY_KEYPAD;
  return flags;
}

std::u32string CommittedText(const QString& text) {
  std::u32string out;
  // toUcs4 joins surrogate pairs, so an emoji beyond 16 bits is one character here, not two.
  for (char32_t ch : text.toUcs4())
    if (ch >= 32 && ch != 127) out += ch;  // control characters come from their keys
  return out;
}

// The keys of the first switch are settled whatever the modifiers, so Ctrl+Enter still types 13.
TTypedKey TypedKey(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & Qt::AltModifier;
  switch (key) {
    case Qt::Key_Backspace: return {"\x08", {}};
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return {"\x09", {}};
    case Qt::Key_Return:
    case Qt::Key_Enter: return {"\x0d", {}};
    case Qt::Key_Escape: return {"\x1b", {}};
    default: break;
  }
  // Ctrl together with Alt goes on to the text below, because AltGr may be reported that way for a
  // character such as @.
  if (ctrl && !alt) {
    // Ctrl+C gives 3 and Ctrl+Z 26; the brackets and the backslash below continue with 27 to 29.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
      return {std::string(1, static_cast<char>(key - Qt::Key_A + 1)), {}};
    switch (key) {
      case Qt::Key_BracketLeft: return {"\x1b", {}};
      case Qt::Key_Backslash: return {"\x1c", {}};
      case Qt::Key_BracketRight: return {"\x1d", {}};
      // Other Ctrl combinations type nothing, even if Qt supplies text for them.
      default: return {};
    }
  }
  return {{}, CommittedText(text)};
}

}  // namespace tavlin

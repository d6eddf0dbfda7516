/*
 * Handles non-text keys in two independent steps: AnsiKeyOfVirtualKey turns a window's key code
 * into a TAnsiKey, and EncodeAnsiKey turns that key into the bytes for the host. Neither keeps
 * state, so both need the same modes for one key press, or the keypad may be recognised in one
 * mode and encoded in another. Both also rely on the order of the TAnsiKey enumerators, since
 * digits, function keys and keypad keys are found by offset.
 */
#include "core/ansi_keys.h"

namespace tavlin {

namespace {

constexpr char kEsc = '\x1b';

// CSI or SS3 then Final; with modifiers always CSI 1;m Final, as xterm does.
std::string Letter(char final, bool application, unsigned modifiers) {
  // Modifiers override application mode, as SS3 has no place for a parameter. Ctrl+Up is 1 + 4 =
  // 5, so ESC [1;5A.
  if (modifiers != 0) return std::string{kEsc, '['} + "1;" + std::to_string(1 + modifiers) + final;
  return std::string{kEsc, application ? 'O' : '['} + final;
}

// The modifier follows the key's number: F5 is ESC [15~ and Shift+F5 is ESC [15;2~.
std::string Tilde(int code, unsigned modifiers) {
  std::string s{kEsc, '['};
  s += std::to_string(code);
  if (modifiers != 0) s += ';' + std::to_string(1 + modifiers);
  return s + '~';
}

std::string WithAlt(std::string bytes, unsigned modifiers) {
  if (modifiers & KeyAlt) bytes.insert(bytes.begin(), kEsc);
  return bytes;
}

}  // namespace

std::string EncodeAnsiKey(TAnsiKey key, unsigned modifiers, const TAnsiKeyModes& modes) {
  // Stray bits must go first, since Letter and Tilde add the whole value into the parameter they
  // send.
  modifiers &= KeyShift | KeyAlt | KeyControl;
  const bool cursorApp = modes.CursorKeysApplication;
  switch (key) {
    case TAnsiKey::Up: return Letter('A', cursorApp, modifiers);
    case TAnsiKey::Down: return Letter('B', cursorApp, modifiers);
    case TAnsiKey::Right: return Letter('C', cursorApp, modifiers);
    case TAnsiKey::Left: return Letter('D', cursorApp, modifiers);
    case TAnsiKey::Home: return Letter('H', cursorApp, modifiers);
    case TAnsiKey::End: return Letter('F', cursorApp, modifiers);
    case TAnsiKey::Insert: return Tilde(2, modifiers);
    case TAnsiKey::Delete: return Tilde(3, modifiers);
    case TAnsiKey::PageUp: return Tilde(5, modifiers);
    case TAnsiKey::PageDown: return Tilde(6, modifiers);
    // F1 to F4 pass true, so unmodified they use SS3 whatever the cursor key mode.
    case TAnsiKey::F1: return Letter('P', true, modifiers);
    case TAnsiKey::F2: return Letter('Q', true, modifiers);
    case TAnsiKey::F3: return Letter('R', true, modifiers);
    case TAnsiKey::F4: return Letter('S', true, modifiers);
    case TAnsiKey::F5: return Tilde(15, modifiers);
    case TAnsiKey::F6: return Tilde(17, modifiers);
    case TAnsiKey::F7: return Tilde(18, modifiers);
    case TAnsiKey::F8: return Tilde(19, modifiers);
    case TAnsiKey::F9: return Tilde(20, modifiers);
    case TAnsiKey::F10: return Tilde(21, modifiers);
    case TAnsiKey::F11: return Tilde(23, modifiers);
    case TAnsiKey::F12: return Tilde(24, modifiers);
    case TAnsiKey::Backspace:
      // The comparison works as an exclusive or: Control swaps whichever byte the setting chose.
      // With BackspaceSendsBs false, plain Backspace sends 0x7F and Ctrl+Backspace 0x08.
      return WithAlt(std::string(1, modes.BackspaceSendsBs != bool(modifiers & KeyControl) ? '\x08' : '\x7f'),
                     modifiers);
    case TAnsiKey::Tab:
      if (modifiers & KeyShift) return std::string{kEsc, '[', 'Z'};
      return WithAlt("\t", modifiers);
    case TAnsiKey::Enter: return WithAlt("\r", modifiers);
    case TAnsiKey::Escape: return WithAlt(std::string(1, kEsc), modifiers);
    default: break;
  }
  // The keypad: SS3 and a letter in application mode, else what its key cap shows.
  static constexpr char kNumeric[] = "0123456789.+-*/\r=";
  // Both tables run in enumerator order from Keypad0 to KeypadEqual, 17 entries each, and must
  // change together with the enum. Keypad5 has index 5: '5' in numeric mode, ESC O u in
  // application mode, where modifiers are ignored.
  static constexpr char kApplication[] = "pqrstuvwxynkmjoMX";
  const int index = static_cast<int>(key) - static_cast<int>(TAnsiKey::Keypad0);
  if (index < 0 || index >= 17) return {};
  if (modes.KeypadApplication) return std::string{kEsc, 'O', kApplication[index]};
  return WithAlt(std::string(1, kNumeric[index]), modifiers);
}

std::optional<TAnsiKey> AnsiKeyOfVirtualKey(int vk, bool keypad, bool shift, const TAnsiKeyModes& modes) {
  // Keypad codes not matched in this block fall through to the general lookup below.
  if (keypad && modes.KeypadApplication) {
    if (vk >= '0' && vk <= '9')
      return static_cast<TAnsiKey>(static_cast<int>(TAnsiKey::Keypad0) + (vk - '0'));
    switch (vk) {
      case 0x6E: return TAnsiKey::KeypadDecimal;   // VK_DECIMAL
      case 0xBB: return TAnsiKey::KeypadPlus;      // the keypad's "+" as VK_OEM_PLUS
      case 0xBD: return TAnsiKey::KeypadMinus;     // and its "-"
      case 0x6A: return TAnsiKey::KeypadMultiply;  // VK_MULTIPLY
      case 0x6F: return TAnsiKey::KeypadDivide;    // VK_DIVIDE
      case 13: return TAnsiKey::KeypadEnter;
      default: break;
    }
  }
  // Codes 112 to 123 map by offset onto the adjacent F1 to F12, so 115 gives F4.
  if (vk >= 112 && vk <= 123) return static_cast<TAnsiKey>(static_cast<int>(TAnsiKey::F1) + (vk - 112));
  switch (vk) {
    case 8: return TAnsiKey::Backspace;
    case 9:
      if (shift) return TAnsiKey::Tab;
      // A plain Tab is left to be typed as a character.
      return std::nullopt;
    case 33: return TAnsiKey::PageUp;
    case 34: return TAnsiKey::PageDown;
    case 35: return TAnsiKey::End;
    case 36: return TAnsiKey::Home;
    case 37: return TAnsiKey::Left;
    case 38: return TAnsiKey::Up;
    case 39: return TAnsiKey::Right;
    case 40: return TAnsiKey::Down;
    case 45: return TAnsiKey::Insert;
    case 46: return TAnsiKey::Delete;
    default: return std::nullopt;
  }
}

}  // namespace tavlin

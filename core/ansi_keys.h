#pragma once
// The bytes xterm sends for the keys that are not text, given the modes the host set: the cursor
// keys (normal or application, DECCKM), the editing keys, F1 to F12 and the keypad (numeric or
// application, DECKPAM). Text keys are the input side's: it encodes them in the host's encoding and
// puts ESC before them for Alt (AnsiAltPrefix).

#include <cstdint>
#include <optional>
#include <string>

namespace tavlin {

enum class TAnsiKey : uint8_t {
  Up,
  Down,
  Right,
  Left,
  Home,
  End,
  PageUp,
  PageDown,
  Insert,
  Delete,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Backspace,
  Tab,
  Enter,
  Escape,
  // The keypad's own keys, which differ from the main ones only in application mode.
  Keypad0,
  Keypad1,
  Keypad2,
  Keypad3,
  Keypad4,
  Keypad5,
  Keypad6,
  Keypad7,
  Keypad8,
  Keypad9,
  KeypadDecimal,
  KeypadPlus,
  KeypadMinus,
  KeypadMultiply,
  KeypadDivide,
  KeypadEnter,
  KeypadEqual,
};

enum TAnsiKeyModifier : uint8_t { KeyShift = 1, KeyAlt = 2, KeyControl = 4 };

struct TAnsiKeyModes {
  bool CursorKeysApplication = false;
  bool KeypadApplication = false;
  bool BackspaceSendsBs = false;  // the port's setting: BS (0x08) rather than DEL (0x7F)
};

inline constexpr char AnsiAltPrefix = '\x1b';

// The bytes for Key with Modifiers (a TAnsiKeyModifier set), as xterm sends them: modified cursor,
// editing and function keys as CSI 1;m X or CSI n;m ~ with m = 1 + modifiers.
std::string EncodeAnsiKey(TAnsiKey key, unsigned modifiers, const TAnsiKeyModes& modes);

// The key a window's key press is, by its virtual-key code, when the ANSI emulation sends it as a key
// rather than as the character it types: the cursor and editing keys, F1 to F12, Backspace, Shift+Tab
// and, in application mode only, the keypad's keys (keypad: the press came from the keypad). None
// for every other key: its character is typed.
std::optional<TAnsiKey> AnsiKeyOfVirtualKey(int virtualKey, bool keypad, bool shift,
                                            const TAnsiKeyModes& modes);

}  // namespace tavlin

// The keys as xterm sends them, in each mode the host can set.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/ansi_keys.h"

namespace tavlin {
namespace {

// Checks the two steps from a key press to the host's bytes, each with its own table.
// AnsiKeyOfVirtualKey turns a window's key code into a TAnsiKey, or into none when the press types
// a character, and EncodeAnsiKey turns a TAnsiKey with its modifiers and modes into bytes. The
// tests call the steps separately, so a change to the key type or to the modes touches both
// tables.
struct TKeyCase {
  TAnsiKey Key;
  // Flags joined with |. In the bytes they become one parameter, 1 plus Shift 1, Alt 2 and Control
  // 4: Shift and Control on F5 give 1 + 1 + 4, so "\x1b[15;6~".
  unsigned Modifiers;
  TAnsiKeyModes Modes;
  std::string Bytes;
};

constexpr TAnsiKeyModes kNormal{};
// The braces fill the modes by position, so a member added or moved in TAnsiKeyModes changes what
// these constants set without a compile error.
constexpr TAnsiKeyModes kCursorApp{true, false, false};
constexpr TAnsiKeyModes kKeypadApp{false, true, false};
constexpr TAnsiKeyModes kBs{false, false, true};

// A modified cursor key takes the CSI form even in cursor application mode, as the ESC O form has
// no place for a parameter: Shift+Up is "\x1b[1;2A" there, not "\x1bOA". F1 changes form in the
// same way. Keys ending in ~ put the modifier after their own number, as in "\x1b[3;5~", and Alt
// on Backspace or Enter puts an ESC in front.
const TKeyCase kKeyCases[] = {
    {TAnsiKey::Up, 0, kNormal, "\x1b[A"},
    {TAnsiKey::Down, 0, kNormal, "\x1b[B"},
    {TAnsiKey::Right, 0, kNormal, "\x1b[C"},
    {TAnsiKey::Left, 0, kNormal, "\x1b[D"},
    {TAnsiKey::Up, 0, kCursorApp, "\x1bOA"},
    {TAnsiKey::Left, 0, kCursorApp, "\x1bOD"},
    {TAnsiKey::Home, 0, kNormal, "\x1b[H"},
    {TAnsiKey::End, 0, kNormal, "\x1b[F"},
    {TAnsiKey::Home, 0, kCursorApp, "\x1bOH"},
    {TAnsiKey::End, 0, kCursorApp, "\x1bOF"},
    {TAnsiKey::Up, KeyShift, kCursorApp, "\x1b[1;2A"},
    {TAnsiKey::Right, KeyControl, kNormal, "\x1b[1;5C"},
    {TAnsiKey::Left, KeyAlt, kNormal, "\x1b[1;3D"},
    {TAnsiKey::Insert, 0, kNormal, "\x1b[2~"},
    {TAnsiKey::Delete, 0, kNormal, "\x1b[3~"},
    {TAnsiKey::PageUp, 0, kNormal, "\x1b[5~"},
    {TAnsiKey::PageDown, 0, kNormal, "\x1b[6~"},
    {TAnsiKey::Delete, KeyControl, kNormal, "\x1b[3;5~"},
    {TAnsiKey::F1, 0, kNormal, "\x1bOP"},
    {TAnsiKey::F2, 0, kNormal, "\x1bOQ"},
    {TAnsiKey::F3, 0, kNormal, "\x1bOR"},
    {TAnsiKey::F4, 0, kNormal, "\x1bOS"},
    {TAnsiKey::F5, 0, kNormal, "\x1b[15~"},
    {TAnsiKey::F6, 0, kNormal, "\x1b[17~"},
    {TAnsiKey::F7, 0, kNormal, "\x1b[18~"},
    {TAnsiKey::F8, 0, kNormal, "\x1b[19~"},
    {TAnsiKey::F9, 0, kNormal, "\x1b[20~"},
    {TAnsiKey::F10, 0, kNormal, "\x1b[21~"},
    {TAnsiKey::F11, 0, kNormal, "\x1b[23~"},
    {TAnsiKey::F12, 0, kNormal, "\x1b[24~"},
    {TAnsiKey::F1, KeyShift, kNormal, "\x1b[1;2P"},
    {TAnsiKey::F5, KeyShift | KeyControl, kNormal, "\x1b[15;6~"},
    {TAnsiKey::Backspace, 0, kNormal, "\x7f"},
    {TAnsiKey::Backspace, 0, kBs, "\x08"},
    {TAnsiKey::Backspace, KeyControl, kNormal, "\x08"},
    {TAnsiKey::Backspace, KeyAlt, kNormal, "\x1b\x7f"},
    {TAnsiKey::Tab, 0, kNormal, "\t"},
    {TAnsiKey::Tab, KeyShift, kNormal, "\x1b[Z"},
    {TAnsiKey::Enter, 0, kNormal, "\r"},
    {TAnsiKey::Enter, KeyAlt, kNormal, "\x1b\r"},
    {TAnsiKey::Escape, 0, kNormal, "\x1b"},
    {TAnsiKey::Keypad0, 0, kNormal, "0"},
    {TAnsiKey::Keypad9, 0, kNormal, "9"},
    {TAnsiKey::KeypadEnter, 0, kNormal, "\r"},
    {TAnsiKey::KeypadDivide, 0, kNormal, "/"},
    {TAnsiKey::Keypad0, 0, kKeypadApp, "\x1bOp"},
    {TAnsiKey::Keypad9, 0, kKeypadApp, "\x1bOy"},
    {TAnsiKey::KeypadDecimal, 0, kKeypadApp, "\x1bOn"},
    {TAnsiKey::KeypadPlus, 0, kKeypadApp, "\x1bOk"},
    {TAnsiKey::KeypadMinus, 0, kKeypadApp, "\x1bOm"},
    {TAnsiKey::KeypadMultiply, 0, kKeypadApp, "\x1bOj"},
    {TAnsiKey::KeypadDivide, 0, kKeypadApp, "\x1bOo"},
    {TAnsiKey::KeypadEnter, 0, kKeypadApp, "\x1bOM"},
    {TAnsiKey::KeypadEqual, 0, kKeypadApp, "\x1bOX"},
    // The cursor keys follow DECCKM only, never DECKPAM.
    {TAnsiKey::Up, 0, kKeypadApp, "\x1b[A"},
};

TEST(AnsiKeys, AsXtermSendsThem) {
  for (const TKeyCase& c : kKeyCases) {
    // The message gives the key as its enum number, which with the modifiers leads back to the
    // row; the modes are not printed.
    EXPECT_EQ(EncodeAnsiKey(c.Key, c.Modifiers, c.Modes), c.Bytes)
        << "key " << static_cast<int>(c.Key) << " modifiers " << c.Modifiers;
  }
}

}  // namespace
}  // namespace tavlin

namespace tavlin {
namespace {

// A window's key press to the key xterm sends, or to its character (none).
TEST(AnsiKeys, WhichKeyPressesAreKeysAndWhichTypeTheirCharacter) {
  struct TCase {
    int VirtualKey;
    // Keypad separates keys that share a code: 13 is Enter on either part of the keyboard, and
    // becomes KeypadEnter just when both Keypad and KeypadApplication are set.
    bool Keypad, Shift, KeypadApplication;
    std::optional<TAnsiKey> Key;
  };
  // The function keys follow each other from 112, so 123 is 112 + 11, F12, and 124 is the first
  // code past the range.
  const std::vector<TCase> cases = {
      {38, false, false, false, TAnsiKey::Up},
      {37, false, false, false, TAnsiKey::Left},
      {36, false, false, false, TAnsiKey::Home},
      {35, false, false, false, TAnsiKey::End},
      {33, false, false, false, TAnsiKey::PageUp},
      {34, false, false, false, TAnsiKey::PageDown},
      {45, false, false, false, TAnsiKey::Insert},
      {46, false, false, false, TAnsiKey::Delete},
      {112, false, false, false, TAnsiKey::F1},
      {123, false, false, false, TAnsiKey::F12},
      {124, false, false, false, std::nullopt},  // F13: nothing xterm's table has here
      {8, false, false, false, TAnsiKey::Backspace},
      {9, false, false, false, std::nullopt},  // Tab types its character
      {9, false, true, false, TAnsiKey::Tab},  // Shift+Tab is CSI Z
      {13, false, false, false, std::nullopt},
      {'A', false, false, false, std::nullopt},
      // The keypad types its characters in numeric mode, and is keys in application mode.
      {'5', true, false, false, std::nullopt},
      {'5', true, false, true, TAnsiKey::Keypad5},
      {'5', false, false, true, std::nullopt},  // the main keyboard's 5
      {13, true, false, true, TAnsiKey::KeypadEnter},
      {13, true, false, false, std::nullopt},
      {0x6E, true, false, true, TAnsiKey::KeypadDecimal},
      {0xBB, true, false, true, TAnsiKey::KeypadPlus},
      {0xBD, true, false, true, TAnsiKey::KeypadMinus},
      {0x6A, true, false, true, TAnsiKey::KeypadMultiply},
      {0x6F, true, false, true, TAnsiKey::KeypadDivide},
      {38, true, false, true, TAnsiKey::Up},  // the keypad's arrows with Num Lock off
  };
  for (const TCase& c : cases) {
    // The other modes keep their defaults, so a row's result depends on its own four inputs alone.
    TAnsiKeyModes modes;
    modes.KeypadApplication = c.KeypadApplication;
    EXPECT_EQ(AnsiKeyOfVirtualKey(c.VirtualKey, c.Keypad, c.Shift, modes), c.Key)
        << c.VirtualKey << (c.Keypad ? " keypad" : "") << (c.Shift ? " shift" : "")
        << (c.KeypadApplication ? " application" : "");
  }
}

}  // namespace
}  // namespace tavlin

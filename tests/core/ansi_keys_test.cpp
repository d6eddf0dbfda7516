// The keys as xterm sends them, in each mode the host can set.
#include <gtest/gtest.h>

#include "core/ansi_keys.h"

namespace tavlin {
namespace {

struct TKeyCase {
  TAnsiKey Key;
  unsigned Modifiers;
  TAnsiKeyModes Modes;
  std::string Bytes;
};

constexpr TAnsiKeyModes kNormal{};
constexpr TAnsiKeyModes kCursorApp{true, false, false};
constexpr TAnsiKeyModes kKeypadApp{false, true, false};
constexpr TAnsiKeyModes kBs{false, false, true};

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
    EXPECT_EQ(EncodeAnsiKey(c.Key, c.Modifiers, c.Modes), c.Bytes)
        << "key " << static_cast<int>(c.Key) << " modifiers " << c.Modifiers;
  }
}

}  // namespace
}  // namespace tavlin

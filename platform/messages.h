#pragma once
// Window messages and their parameters under their platform numbers: the window dispatches by
// them, and the Qt layer translates its events into them.
#include <cstdint>

namespace tavlin {

inline constexpr unsigned WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_SIZE = 0x0005, WM_SETFOCUS = 0x0007,
                          WM_KILLFOCUS = 0x0008, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012,
                          WM_KEYDOWN = 0x0100, WM_CHAR = 0x0102, WM_COMMAND = 0x0111, WM_HSCROLL = 0x0114,
                          WM_VSCROLL = 0x0115, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
                          WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204,
                          WM_MBUTTONDOWN = 0x0207;
// A typed or committed character as its code point (wParam), for the input to encode in the port's
// encoding; WM_CHAR carries the control codes of keys (Backspace, Tab, Enter, Esc, Ctrl+letter).
inline constexpr unsigned WM_UNICHAR = 0x0109;

// What lParam of WM_KEYDOWN, WM_CHAR and WM_UNICHAR tells of the key press: the modifiers held, a
// key of the keypad, and for a character that a key press typed it (an input method's commit has
// no KEY_TYPED, so a key the input took whole never swallows one). KEY_MORE: more characters of the
// same key press or commit follow, which the input encodes together (one HZ run, one bell).
inline constexpr uint32_t KEY_SHIFT = 1, KEY_CONTROL = 2, KEY_ALT = 4, KEY_KEYPAD = 8, KEY_TYPED = 16,
                          KEY_MORE = 32;

// The mouse messages carry the pointer in client coordinates in lParam, x in the low word and y
// in the high word, each a signed 16-bit value (a drag may leave the window). WM_LBUTTONDOWN
// carries in wParam's high word the number of the click in a quick series at one place: 1, or 3
// for the click that follows a double-click (WM_LBUTTONDBLCLK is the second).
inline constexpr int16_t PointerX(uint32_t lParam) { return static_cast<int16_t>(lParam & 0xFFFF); }
inline constexpr int16_t PointerY(uint32_t lParam) { return static_cast<int16_t>(lParam >> 16); }

// Our own messages, numbered from WM_USER as the platform leaves room for.
inline constexpr unsigned WM_USER = 0x0400;
// Typed or committed characters that have no GB2312 form and so were not sent (wParam: how many).
inline constexpr unsigned WM_CHARSNOTSENT = WM_USER + 1;

// Scroll-bar requests (wParam of WM_HSCROLL and WM_VSCROLL).
inline constexpr int SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2,
                     SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4,
                     SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8;
// Scroll bars.
inline constexpr int SB_HORZ = 0, SB_VERT = 1;

// WM_SIZE kinds (wParam).
inline constexpr int SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;

inline constexpr int VK_SHIFT = 16, VK_CONTROL = 17, VK_ESCAPE = 27, VK_INSERT = 45;
// The "+" (with "=") and "-" keys of the main keyboard and of the keypad.
inline constexpr int VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_OEM_PLUS = 0xBB, VK_OEM_MINUS = 0xBD;

inline constexpr uint32_t MakeLong(uint16_t low, uint16_t high) {
  return static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16);
}
inline constexpr uint16_t LoWord(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
inline constexpr uint16_t HiWord(uint32_t v) { return static_cast<uint16_t>(v >> 16); }

struct TMessage {
  unsigned Message = 0;
  uint32_t WParam = 0;
  uint32_t LParam = 0;
};

}  // namespace tavlin

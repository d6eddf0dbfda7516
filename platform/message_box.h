#pragma once
// Message boxes and the alert sound, as the window layer shows them.
#include <string_view>

namespace tavlin {

inline constexpr unsigned MB_OK = 0x0000;
inline constexpr unsigned MB_YESNOCANCEL = 0x0003;
inline constexpr unsigned MB_ICONQUESTION = 0x0020;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x0030;
inline constexpr int IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7;

class IMessageBox {
 public:
  virtual ~IMessageBox() = default;
  // Shows a modal box owned by the window that has the focus; returns the button pressed.
  virtual int MessageBox(std::string_view text, std::string_view caption, unsigned flags) = 0;
};

}  // namespace tavlin

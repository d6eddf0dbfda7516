// The input modes (commands 101, 102, 103 and the right button) and the keyboard's messages.
#include <utility>

#include "app/term_window.h"
#include "core/keyboard.h"

namespace tavlin {

void TTermWindow::CmHzOn(const TMessage&) {
  HideTermCaret();
  HzOff = false;
  CmRedraw();
  ShowTermCaret();
}

void TTermWindow::CmOffHz(const TMessage&) {
  HideTermCaret();
  HzOff = true;
  Modes.AutoHzAfterReturn = false;
  CmRedraw();
  ShowTermCaret();
}

void TTermWindow::CmAutoHz(const TMessage&) {
  Modes.AutoHzAfterReturn = true;
  HideTermCaret();
  HzOff = false;
  CmRedraw();
  ShowTermCaret();
  WriteToPort("~{");
}

void TTermWindow::WMRButtonDown(const TMessage&) {
  if (HzOff)
    CmHzOn();
  else
    CmOffHz();
}

void TTermWindow::WMChar(const TMessage& msg) {
  const Byte code = static_cast<Byte>(msg.WParam & 0xFF);
  // The stop key's own character goes nowhere.
  if (std::exchange(SwallowEscape, false) && code == 0x1B) return;
  for (const std::string& bytes : EncodeTypedChar(code, HzOff, Modes)) WriteToPort(bytes);
}

void TTermWindow::WMKeyDown(const TMessage& msg) {
  SwallowEscape = false;
  // Escape stops a paste going out, and is not sent.
  if (static_cast<int>(msg.WParam) == VK_ESCAPE && PasteInFlight()) {
    CmStopPaste();
    SwallowEscape = true;
    return;
  }
  const bool ctrlDown = Host.GetKeyState(VK_CONTROL) < 0;
  if (auto bytes = EncodeKeyDown(static_cast<int>(msg.WParam), ctrlDown)) WriteToPort(*bytes);
  // Then the default processing, which has nothing to do here.
}

}  // namespace tavlin

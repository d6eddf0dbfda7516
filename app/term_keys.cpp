// The input modes (commands 101, 102, 103 and the right button) and the keyboard's messages.
#include "app/term_window.h"
#include "core/keyboard.h"

namespace tavlin {

void TTermWindow::CmHzOn(const TMessage&) {
  TermView.HideTermCaret();
  HzOff = false;
  CmRedraw();
  TermView.ShowTermCaret();
}

void TTermWindow::CmOffHz(const TMessage&) {
  TermView.HideTermCaret();
  HzOff = true;
  Modes.AutoHzAfterReturn = false;
  CmRedraw();
  TermView.ShowTermCaret();
}

void TTermWindow::CmAutoHz(const TMessage&) {
  Modes.AutoHzAfterReturn = true;
  TermView.HideTermCaret();
  HzOff = false;
  CmRedraw();
  TermView.ShowTermCaret();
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
  for (const std::string& bytes : EncodeTypedChar(code, HzOff, Modes)) WriteToPort(bytes);
}

void TTermWindow::WMKeyDown(const TMessage& msg) {
  const bool ctrlDown = Host.GetKeyState(VK_CONTROL) < 0;
  if (auto bytes = EncodeKeyDown(static_cast<int>(msg.WParam), ctrlDown)) WriteToPort(*bytes);
  // Then the default processing, which has nothing to do here.
}

}  // namespace tavlin

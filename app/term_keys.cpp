// The input modes (commands 101, 102, 103 and the right button), shown by the view, and the
// keyboard's messages, which the input turns into bytes.
#include "app/term_window.h"

namespace tavlin {

void TTermWindow::CmHzOn(const TMessage&) {
  TermView.HideTermCaret();
  KeysIn.SetHzOn();
  CmRedraw();
  TermView.ShowTermCaret();
}

void TTermWindow::CmOffHz(const TMessage&) {
  TermView.HideTermCaret();
  KeysIn.SetOffHz();
  CmRedraw();
  TermView.ShowTermCaret();
}

void TTermWindow::CmAutoHz(const TMessage&) {
  KeysIn.SetAutoHz();
  TermView.HideTermCaret();
  CmRedraw();
  TermView.ShowTermCaret();
  WriteToPort("~{");
}

void TTermWindow::WMRButtonDown(const TMessage&) {
  if (KeysIn.HzOff)
    CmHzOn();
  else
    CmOffHz();
}

void TTermWindow::WMChar(const TMessage& msg) { KeysIn.Char(static_cast<Byte>(msg.WParam & 0xFF)); }

void TTermWindow::WMCharsNotSent(const TMessage& msg) { KeysIn.TellNotSent(msg.WParam); }

void TTermWindow::WMKeyDown(const TMessage& msg) {
  KeysIn.KeyDown(static_cast<int>(msg.WParam));
  // Then the default processing, which has nothing to do here.
}

}  // namespace tavlin

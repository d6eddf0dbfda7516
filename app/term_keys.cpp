// The input modes (commands 101, 102, 103 and the right button), shown by the view, and the
// keyboard's messages, which the input turns into bytes.
#include <utility>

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
  // The ANSI emulation has no input modes: nothing to open there.
  if (!Session.CellTerminal()) WriteToPort("~{");
}

void TTermWindow::WMRButtonDown(const TMessage&) {
  if (KeysIn.HzOff)
    CmHzOn();
  else
    CmOffHz();
}

void TTermWindow::WMChar(const TMessage& msg) {
  const Byte code = static_cast<Byte>(msg.WParam & 0xFF);
  // The stop key's own character goes nowhere.
  if (std::exchange(SwallowEscape, false) && code == 0x1B) return;
  KeysIn.Char(code, msg.LParam);
}

void TTermWindow::WMUniChar(const TMessage& msg) {
  SwallowEscape = false;
  KeysIn.Text(static_cast<char32_t>(msg.WParam), msg.LParam);
}

void TTermWindow::WMCharsNotSent(const TMessage& msg) { KeysIn.TellNotSent(msg.WParam); }

void TTermWindow::WMKeyDown(const TMessage& msg) {
  SwallowEscape = false;
  // Escape stops a paste going out, and is not sent.
  if (static_cast<int>(msg.WParam) == VK_ESCAPE && PasteInFlight()) {
    CmStopPaste();
    SwallowEscape = true;
    return;
  }
  KeysIn.KeyDown(static_cast<int>(msg.WParam), msg.LParam);
  // Then the default processing, which has nothing to do here.
}

}  // namespace tavlin

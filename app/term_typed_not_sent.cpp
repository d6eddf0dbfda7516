// Typed characters the line cannot carry: a character from an input method (or a keyboard layout)
// that has no GB2312 form is left out, as it must be, but not without a word: the bell rings and the
// status line counts it.
#include "app/term_window.h"

namespace tavlin {

void TTermWindow::WMCharsNotSent(const TMessage& msg) {
  if (msg.WParam == 0) return;
  Bell.MessageBeep(0);
  Status.CountNotSent(msg.WParam);
}

}  // namespace tavlin

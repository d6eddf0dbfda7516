// Characters the line cannot carry: one typed (from an input method or a keyboard layout) or
// pasted that has no GB2312 form is left out, as it must be, but not without a word: the bell
// rings and the status line counts it.
#include "app/term_window.h"

namespace tavlin {

void TTermWindow::TellNotSent(std::size_t count) {
  if (count == 0) return;
  Bell.MessageBeep(0);
  Status.CountNotSent(count);
}

void TTermWindow::WMCharsNotSent(const TMessage& msg) { TellNotSent(msg.WParam); }

}  // namespace tavlin

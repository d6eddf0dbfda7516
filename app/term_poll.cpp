// The receive poll, and the two screen operations the interpreter asks for in a batch. A window
// member rather than a comm/ piece: every step after the read is window work (caret, repaint).
#include "app/term_window.h"

namespace tavlin {

void TTermWindow::PollComm() {
  LastPollCount = 0;
  if (Destroyed()) return;
  COMSTAT status;
  Comm.GetCommError(CommId, &status);
  const uint32_t n = status.cbInQue;
  LastPollCount = n;
  if (n == 0) return;
  HideTermCaret();
  Host.BeginBatch();
  for (uint32_t i = 0; i < n; ++i) {
    Byte ch = 0;
    if (Comm.ReadComm(CommId, &ch, 1) == 0) {
      // The poll ends at once; what was applied is painted by the next poll or repaint.
      Host.EndBatch();
      return;
    }
    Interpreter->ReceiveByte(ch);
  }
  Host.InvalidateRect(nullptr, false);
  Host.UpdateWindow();
  Host.EndBatch();
  ShowTermCaret();
  Lines->MarkAllDrawn();
}

void TTermWindow::ScrollScreenUp() {
  Host.ScrollWindow(0, -CharHeight);
  Host.UpdateWindow();
}

void TTermWindow::RepaintErased() {
  Host.InvalidateRect(nullptr, true);
  Host.UpdateWindow();
}

}  // namespace tavlin

// The receive poll, and the two screen operations the interpreter asks for in a batch. A window
// member rather than a comm/ piece: every step after the read is window work (caret, repaint).
#include "app/term_window.h"
#include "comm/port.h"
#include "comm/port.h"

namespace tavlin {

void TTermWindow::PollComm() {
  LastPollCount = 0;
  if (Destroyed()) return;
  COMSTAT status;
  Comm.GetCommError(CommId, &status);
  const uint32_t n = status.cbInQue;
  LastPollCount = n;
  if (n == 0) {
    // A device that went away is closed once its last bytes are read, so that the window holds no
    // dead port: Configure then opens the port again instead of only setting its line.
    if (CommId >= 0 && Comm.DeviceGone(CommId)) CloseCommPort(Comm, CommId);
    return;
  }
  HideTermCaret();
  Host.BeginBatch();
  // Taken out of the loop: it runs once per received byte.
  ICommDriver& comm = Comm;
  TEscapeInterpreter& interpreter = *Interpreter;
  const int id = CommId;
  for (uint32_t i = 0; i < n; ++i) {
    Byte ch = 0;
    if (comm.ReadComm(id, &ch, 1) == 0) {
      // The poll ends at once; what was applied is painted by the next poll or repaint.
      Host.EndBatch();
      return;
    }
    interpreter.ReceiveByte(ch);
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

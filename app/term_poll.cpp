// The receive poll, and the two screen operations the interpreter asks for in a batch. A window
// member rather than a comm/ piece: every step after the read is window work (caret, repaint).
#include <algorithm>
#include <array>

#include "app/term_window.h"
#include "comm/port.h"

namespace tavlin {

void TTermWindow::PollComm() {
  LastPollCount = 0;
  if (Destroyed()) return;
  ReceiveWaiting();
  if (!CaptureProblem.empty()) TellCaptureProblem();
  if (HistoryView) SyncHistoryView(LastPollCount == 0);
  RaiseDtrWhenDue();
  SendPasteWaiting();
  // The loop polls after every batch of messages and when idle, so whatever changed the port or
  // the input mode shows here at once.
  Status.Refresh(Comm, CommDeviceName(Settings), HzOff, Modes.AutoHzAfterReturn);
}

void TTermWindow::ReceiveWaiting() {
  COMSTAT status;
  Comm.GetCommError(CommId, &status);
  const uint32_t n = status.cbInQue;
  LastPollCount = n;
  if (n == 0) {
    // Nothing more came: what the last polls received is painted now, unless the screen would
    // not be shown before the frame's time anyway.
    if (Capturing()) FlushCapture(true);
    if (PaintOwed && !Host.DeferPaint(true)) FinishPollPaint();
    // A device that went away is closed once its last bytes are read, so that the window holds no
    // dead port: Configure then opens the port again instead of only setting its line.
    if (CommId >= 0 && Comm.DeviceGone(CommId)) Port.Close();
    return;
  }
  HideTermCaret();
  Host.BeginBatch();
  // The waiting bytes are read in pieces rather than one call a byte, and applied in order: the
  // screen and every request to the window come out as byte by byte, at a fraction of the cost.
  // A read that finds nothing ends the poll at once, as a one-byte read would.
  std::array<Byte, 16384> chunk;
  for (uint32_t i = 0; i < n;) {
    const int want = static_cast<int>(std::min<uint32_t>(n - i, chunk.size()));
    int got = Comm.ReadComm(CommId, chunk.data(), want);
    if (got == 0) {
      Host.EndBatch();
      return;
    }
    if (got < 0) got = 1;  // a byte that came with a line error still counts as received
    if (Capturing()) CaptureReceived(chunk.data(), static_cast<size_t>(got));
    Interpreter->ReceiveBytes(chunk.data(), static_cast<size_t>(got));
    i += static_cast<uint32_t>(got);
  }
  if (Capturing()) FlushCapture(false);
  if (HistoryView) HistoryViewStale = true;
  // While bytes pour in, the desktop is shown the screen once a frame: a repaint it would not see
  // waits, with the lines it owes undrawn, so a flood costs a repaint a frame and not one a poll.
  if (Host.DeferPaint(false)) {
    PaintOwed = true;
    return;
  }
  FinishPollPaint();
}

void TTermWindow::FinishPollPaint() {
  PaintOwed = false;
  ClearSelectionIfChanged();
  Host.InvalidateRect(nullptr, false);
  Host.UpdateWindow();
  Host.EndBatch();
  ShowTermCaret();
  Lines->MarkAllDrawn();
}

void TTermWindow::PaintDue() {
  if (PaintOwed && !Destroyed()) FinishPollPaint();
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

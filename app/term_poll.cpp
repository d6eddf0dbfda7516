// The receive poll: the port's bytes to the capture and the terminal, then the view's repaint.
#include <algorithm>
#include <array>

#include "app/term_window.h"
#include "comm/port.h"

namespace tavlin {

void TTermWindow::PollComm() {
  LastPollCount = 0;
  if (Destroyed()) return;
  ReceiveWaiting();
  if (Capture.ProblemWaiting()) TellCaptureProblem();
  History.Sync(LastPollCount == 0);
  const bool pasting = PasteInFlight();
  Session.HoldForTransfer(Transfer.Running());
  Session.FlushTransmit(Clock.Now());
  PollTransfer();
  LineToggles.Follow(Settings.CommPort);
  if (pasting) ShowPasteProgress();
  // The loop polls after every batch of messages and when idle, so whatever changed the port or
  // the input mode shows here at once.
  Status.Refresh(Session.Port().Comm(), CommDeviceName(Settings), KeysIn.HzOff, Modes.AutoHzAfterReturn,
                 Session.TerminalKind());
}

void TTermWindow::ReceiveWaiting() {
  // A transfer whose program has not taken what came leaves the rest in the port for now.
  const uint32_t n = Transfer.LineFull() ? 0 : Session.Port().Waiting();
  LastPollCount = n;
  if (n == 0) {
    // Nothing more came: what the last polls received is painted now, unless the screen would
    // not be shown before the frame's time anyway.
    Capture.Flush(true);
    HexView.Drained();
    if (TermView.PaintOwed && !Host.DeferPaint(true)) FinishPollPaint();
    // A device that went away is closed once its last bytes are read, so that the window holds no
    // dead port: Configure then opens the port again instead of only setting its line.
    if (Session.Port().DeviceGone()) Session.Port().Close();
    return;
  }
  TermView.BeginReceivedPaint();
  const bool read = Session.Receive(n, [this](const Byte* bytes, std::size_t count) {
    Capture.Received(bytes, count);
    HexView.Received(bytes, count);
  });
  if (!read) {
    Host.EndBatch();
    return;
  }
  Capture.Flush(false);
  History.Received();
  // While bytes pour in, the desktop is shown the screen once a frame: a repaint it would not see
  // waits, with the lines it owes undrawn, so a flood costs a repaint a frame and not one a poll.
  if (Host.DeferPaint(false)) {
    TermView.EndReceivedPaint(false);
    return;
  }
  FinishPollPaint();
}

void TTermWindow::FinishPollPaint() {
  ClearSelectionIfChanged();
  TermView.FinishPaint();
}

void TTermWindow::PaintDue() {
  if (TermView.PaintOwed && !Destroyed()) FinishPollPaint();
}

}  // namespace tavlin

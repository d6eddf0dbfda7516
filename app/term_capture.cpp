// Capture to File (command 115), the piece in app/capture_feature.cpp: the window's share is the
// command and the box told once the poll has painted.
#include "app/term_window.h"

namespace tavlin {

void TTermWindow::CmCapture(const TMessage&) { Capture.Command(); }

void TTermWindow::TellCaptureProblem() {
  // After the poll's paint, so the box stands over the screen as it is.
  if (TermView.PaintOwed) FinishPollPaint();
  Capture.TellProblem();
}

}  // namespace tavlin

// Capture to File (command 115): every received byte added to a file until Stop Capture. The menu
// item reads "Stop &Capture" while a capture runs. A write that fails ends the capture with a
// message; the terminal goes on.
#include <utility>
#include "app/term_window.h"

#include "platform/dialog_host.h"

namespace tavlin {
namespace {

constexpr std::string_view kCaptureItem = "&Capture to File ...";
constexpr std::string_view kStopItem = "Stop &Capture";
constexpr std::string_view kBoxCaption = "Message";

}  // namespace

void TTermWindow::CmCapture(const TMessage&) {
  if (Capturing()) {
    StopCapture(true);
    return;
  }
  if (!Dialogs) return;
  // The file last captured to is offered again.
  TFileDialogRequest request{TFileDialogForm::Save, std::string(FileSaveAsCaption), Capture.Path(), ""};
  std::string path = Capture.Path();
  if (!Dialogs->RunFileDialog(request, path) || path.empty()) return;
  std::string why;
  std::unique_ptr<IAppendFile> file = OpenCaptureFile(path, why);
  if (!file) {
    Box.MessageBox("Cannot capture to " + path + ":\n" + why + ".", kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  StartCapture(std::move(file), path);
}

void TTermWindow::StartCapture(std::unique_ptr<IAppendFile> file, const std::string& path) {
  if (Capturing()) StopCapture(true);
  Capture.Start(std::move(file), path, Clock.Now());
  Host.ModifyMenu(CM_CAPTURE, kStopItem);
}

void TTermWindow::CaptureReceived(const Byte* bytes, size_t count) {
  std::string why;
  if (!Capture.Take(bytes, count, why)) CaptureProblem = why;
  if (!Capturing()) CaptureEnded();
}

void TTermWindow::FlushCapture(bool drained) {
  std::string why;
  if (!Capture.Flush(drained, Clock.Now(), why)) CaptureProblem = why;
  if (!Capturing()) CaptureEnded();
}

void TTermWindow::CaptureEnded() { Host.ModifyMenu(CM_CAPTURE, kCaptureItem); }

void TTermWindow::StopCapture(bool tellInBox) {
  if (!Capturing()) return;
  std::string why;
  if (!Capture.Stop(why)) CaptureProblem = why;
  CaptureEnded();
  if (CaptureProblem.empty()) return;
  if (tellInBox) {
    TellCaptureProblem();
  } else {
    if (Warn) Warn("the capture to " + Capture.Path() + " could not be written: " + CaptureProblem);
    CaptureProblem.clear();
  }
}

void TTermWindow::TellCaptureProblem() {
  // After the poll's paint, so the box stands over the screen as it is.
  if (TermView.PaintOwed) FinishPollPaint();
  const std::string why = std::exchange(CaptureProblem, std::string());
  Box.MessageBox("Cannot write the capture to " + Capture.Path() + ":\n" + why +
                     ".\nThe capture has stopped; the terminal goes on.",
                 kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace tavlin

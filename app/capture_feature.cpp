/*
 * Ties a capture to the menu command, the file dialog and the message box. Received and Flush hand
 * the poll's work to Capture and, when a write fails, keep the reason in Problem instead of
 * opening a box in the middle of the poll; ProblemWaiting and TellProblem deliver it later. Ended
 * restores the menu text wherever a capture finishes, so the item keeps step with Running().
 */
#include "app/capture_feature.h"

#include <utility>

namespace tavlin {
namespace {

constexpr std::string_view kCaptureItem = "&Capture to File ...";
constexpr std::string_view kStopItem = "Stop &Capture";
constexpr std::string_view kBoxCaption = "Message";

}  // namespace

TCaptureFeature::TCaptureFeature(IWindowHost& host, int menuItem, IMessageBox& box, IClock& clock,
                                 IDialogHost* dialogs, TOpenCaptureFile openFile,
                                 std::function<void(const std::string&)> warn)
    : Host(host),
      MenuItem(menuItem),
      Box(box),
      Clock(clock),
      Dialogs(dialogs),
      OpenFile(openFile ? std::move(openFile) : OpenAppendFile),
      Warn(std::move(warn)) {}

void TCaptureFeature::Command(bool stamped) {
  // The stamped command does not act as a stop: with a capture running it goes on to the dialog,
  // and a cancelled dialog leaves that capture as it was.
  if (Running() && !stamped) {
    Stop(true);
    return;
  }
  if (!Dialogs) return;
  // The file last captured to is offered again.
  TFileDialogRequest request{TFileDialogForm::Save, std::string(FileSaveAsCaption), Capture.Path(), ""};
  std::string path = Capture.Path();
  if (!Dialogs->RunFileDialog(request, path) || path.empty()) return;
  std::string why;
  // Opened before the running capture is stopped, so a file that cannot be opened costs nothing
  // already under way.
  std::unique_ptr<IAppendFile> file = OpenFile(path, why);
  if (!file) {
    Box.MessageBox("Cannot capture to " + path + ":\n" + why + ".", kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  Start(std::move(file), path, stamped);
}

void TCaptureFeature::Start(std::unique_ptr<IAppendFile> file, const std::string& path, bool stamped) {
  // Stopped here rather than inside Capture.Start, which would lose the reason of a failed last
  // write and tell nobody.
  if (Running()) Stop(true);
  std::function<std::string()> stamps;
  if (stamped) stamps = [] { return LocalTimeStamp(std::chrono::system_clock::now()); };
  Capture.Start(std::move(file), path, Clock.Now(), std::move(stamps));
  Host.ModifyMenu(MenuItem, kStopItem);
}

void TCaptureFeature::Received(const Byte* bytes, std::size_t count) {
  if (!Running()) return;
  std::string why;
  if (!Capture.Take(bytes, count, why)) Problem = why;
  if (!Running()) Ended();
}

void TCaptureFeature::Flush(bool drained) {
  if (!Running()) return;
  std::string why;
  if (!Capture.Flush(drained, Clock.Now(), why)) Problem = why;
  if (!Running()) Ended();
}

void TCaptureFeature::Ended() { Host.ModifyMenu(MenuItem, kCaptureItem); }

void TCaptureFeature::Stop(bool tellInBox) {
  if (!Running()) return;
  std::string why;
  if (!Capture.Stop(why)) Problem = why;
  Ended();
  if (Problem.empty()) return;
  if (tellInBox) {
    TellProblem();
  } else {
    if (Warn) Warn("the capture to " + Capture.Path() + " could not be written: " + Problem);
    Problem.clear();
  }
}

void TCaptureFeature::TellProblem() {
  // Emptied before the box opens, so ProblemWaiting() is already false while the box shows.
  const std::string why = std::exchange(Problem, std::string());
  Box.MessageBox("Cannot write the capture to " + Capture.Path() + ":\n" + why +
                     ".\nThe capture has stopped; the terminal goes on.",
                 kBoxCaption, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace tavlin

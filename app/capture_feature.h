#pragma once
// Capture to File (command 115) as a piece the window holds: the command with its file dialog, a
// capture started at start-up (--capture), the received bytes the poll hands it, and a write that
// fails told in a box (or on standard error on the way out). The menu item reads "Stop &Capture"
// while a capture runs; the terminal goes on whatever happens to the file.
#include <functional>
#include <memory>
#include <string>

#include "app/capture.h"
#include "core/bytes.h"
#include "platform/append_file.h"
#include "platform/clock.h"
#include "platform/dialog_host.h"
#include "platform/message_box.h"
#include "platform/window_host.h"

namespace tavlin {

using TOpenCaptureFile =
    std::function<std::unique_ptr<IAppendFile>(const std::string& path, std::string& why)>;

class TCaptureFeature {
 public:
  // menuItem: the command's id, whose text tells whether a capture runs; dialogs may be null (the
  // command then only stops a capture that runs); openFile null: OpenAppendFile; warn: where a
  // failure told on the way out goes, null for nowhere.
  TCaptureFeature(IWindowHost& host, int menuItem, IMessageBox& box, IClock& clock, IDialogHost* dialogs,
                  TOpenCaptureFile openFile, std::function<void(const std::string&)> warn);

  // The menu command: Stop Capture while one runs, else the file dialog and a new capture; stamped:
  // each line with the time it began (Capture with Timestamps).
  void Command(bool stamped = false);
  // Starts a capture into file, opened at path; one that runs stops first.
  void Start(std::unique_ptr<IAppendFile> file, const std::string& path, bool stamped = false);
  bool Running() const { return Capture.Running(); }

  // The poll's share: the bytes read, and the writes they are due (drained: the port has nothing
  // more waiting).
  void Received(const Byte* bytes, std::size_t count);
  void Flush(bool drained);
  // A write failed since the poll began: tell it (in a box) once the poll has painted.
  bool ProblemWaiting() const { return !Problem.empty(); }
  void TellProblem();
  // Writes what waits and closes the file; a failure told in a box, or else on the warn line.
  void Stop(bool tellInBox);

 private:
  void Ended();

  IWindowHost& Host;
  int MenuItem;
  IMessageBox& Box;
  IClock& Clock;
  IDialogHost* Dialogs;
  TOpenCaptureFile OpenFile;
  std::function<void(const std::string&)> Warn;
  TCapture Capture;
  std::string Problem;
};

}  // namespace tavlin

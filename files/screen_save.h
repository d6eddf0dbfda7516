#pragma once
// Command 113: the 60 screen lines written to a text file, each as stored (HZ in its 7-bit form)
// followed by CR LF.
#include <string>

#include "core/screen_lines.h"
#include "platform/dialog_host.h"
#include "platform/message_box.h"

namespace tavlin {

// Creates the file, or replaces an old one through a temporary file and a rename, so that a failed
// write or a full disk leaves the old file whole. Only a regular file the user may write is replaced
// (platform/user_files.h): a FIFO or a device is refused at once, never opened. On failure returns
// false with the reason.
bool WriteScreenFile(const TScreenLines& lines, const std::string& path, std::string& reason);

class TScreenSave {
 public:
  // The save form of the file dialog offers the last saved path; a file that cannot be written is
  // reported with its name, the reason and that nothing was saved, and the terminal goes on. True
  // when the file was written.
  bool Run(const TScreenLines& lines, IDialogHost& host, IMessageBox& box);

  // Empty until the first save; then the path last chosen.
  const std::string& SaveFileName() const { return SaveFileName_; }

 private:
  std::string SaveFileName_;
};

}  // namespace tavlin

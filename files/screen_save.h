#pragma once
// Command 113: the 60 screen lines written to a text file, each as stored (HZ in its 7-bit form)
// followed by CR LF.
#include <string>

#include "core/screen_lines.h"
#include "platform/dialog_host.h"
#include "platform/message_box.h"

namespace tavlin {

// Creates or replaces the file. On failure returns false with the system's reason.
bool WriteScreenFile(const TScreenLines& lines, const std::string& path, std::string& reason);

class TScreenSave {
 public:
  // The save form of the file dialog offers the last saved path; a file that cannot be written is
  // reported with its name and the reason, and the terminal goes on. True when the file was written.
  bool Run(const TScreenLines& lines, IDialogHost& host, IMessageBox& box);

  // Empty until the first save; then the path last chosen.
  const std::string& SaveFileName() const { return SaveFileName_; }

 private:
  std::string SaveFileName_;
};

}  // namespace tavlin

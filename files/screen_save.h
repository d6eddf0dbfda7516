#pragma once
// Command 113: the screen's rows written to a text file, each followed by CR LF. Today's terminal's
// 60 lines go as stored (HZ in its 7-bit form); the ANSI emulation's rows of cells as their text in
// the host's encoding, trailing blanks left out, or the whole file in UTF-8 when the host's encoding
// lacks a character on the screen (the ANSI emulation's own line drawing, or an emoji in GB2312).
#include <string>

#include "core/host_encoder.h"
#include "core/terminal_seam.h"
#include "platform/dialog_host.h"
#include "platform/message_box.h"

namespace tavlin {

// Creates the file, or replaces an old one through a temporary file and a rename, so that a failed
// write or a full disk leaves the old file whole. Only a regular file the user may write is replaced
// (platform/user_files.h): a FIFO or a device is refused at once, never opened. On failure returns
// false with the reason.
// encoder: the host's, for rows of cells (none: UTF-8).
bool WriteScreenFile(const ITerminal& screen, const THostEncoder* encoder, const std::string& path,
                     std::string& reason);
// The file's text.
std::string ScreenFileText(const ITerminal& screen, const THostEncoder* encoder);

class TScreenSave {
 public:
  // The save form of the file dialog offers the last saved path; a file that cannot be written is
  // reported with its name, the reason and that nothing was saved, and the terminal goes on. True
  // when the file was written.
  bool Run(const ITerminal& screen, const THostEncoder* encoder, IDialogHost& host, IMessageBox& box);

  // Empty until the first save; then the path last chosen.
  const std::string& SaveFileName() const { return SaveFileName_; }

 private:
  std::string SaveFileName_;
};

}  // namespace tavlin

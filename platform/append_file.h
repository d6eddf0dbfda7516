#pragma once
// A file that received bytes are added to at its end, as a capture writes them. Opened only as the
// user's other files are written (platform/user_files.h): a new file, or a regular file the user may
// write, reached through no link of another user's; a FIFO or a device is refused at once.
#include <memory>
#include <string>
#include <string_view>

namespace tavlin {

class IAppendFile {
 public:
  virtual ~IAppendFile() = default;
  // Writes all of bytes at the end of the file. False, with the reason, when they were not all
  // written (a full disk, a removed device).
  virtual bool Append(std::string_view bytes, std::string& why) = 0;
};

// The file at path, made if missing, open to append to; null, with the reason, when it must not be
// written or cannot be opened.
std::unique_ptr<IAppendFile> OpenAppendFile(const std::string& path, std::string& why);

}  // namespace tavlin

/*
 * Opens first and checks the open descriptor afterwards, so the file that passed the check is the
 * one the caller gets.
 */
#include "platform/posix/regular_file.h"

#include <fcntl.h>

namespace tavlin {

TUniqueFd OpenRegularFile(const std::string& path, struct stat& status, bool& notRegular, int flags) {
  notRegular = false;
  TUniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666));
  if (!fd.Valid()) return fd;
  if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    notRegular = true;
    fd.Reset();
  }
  return fd;
}

}  // namespace tavlin

/*
 * The type is checked on the open descriptor, not on the name, so the file tested is the very one
 * handed back.
 */
#include "platform/posix/regular_file.h"

#include <fcntl.h>

namespace tavlin {

TUniqueFd OpenRegularFile(const std::string& path, struct stat& status, bool& notRegular, int flags) {
  return OpenRegularFileAt(AT_FDCWD, path, status, notRegular, flags);
}

TUniqueFd OpenRegularFileAt(int folder, const std::string& name, struct stat& status, bool& notRegular,
                            int flags) {
  notRegular = false;
  TUniqueFd fd(::openat(folder, name.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666));
  // Returning before fstat leaves status unfilled and errno as openat set it.
  if (!fd.Valid()) return fd;
  if (::fstat(fd.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
    notRegular = true;
    fd.Reset();
  }
  return fd;
}

}  // namespace tavlin

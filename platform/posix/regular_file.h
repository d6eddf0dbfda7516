#pragma once
// A file opened only when it is a regular file, without waiting on the way: opened with
// O_NONBLOCK, so a FIFO in its place cannot hang the program, then checked, as a folder opens for
// reading on Linux and a device such as /dev/zero never ends. (O_NONBLOCK does nothing to a
// regular file's reads and writes, so what is kept needs no change of flags.)
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "platform/posix/unique_fd.h"

namespace tavlin {

// The file at path, open for reading (or as flags say, O_CREAT making it with mode 0666 less the
// umask), with its status. None when it cannot be opened (errno says why, notRegular is false) or
// when it is not a regular file (notRegular is true).
TUniqueFd OpenRegularFile(const std::string& path, struct stat& status, bool& notRegular,
                          int flags = O_RDONLY);
// The same for a name in a folder held open.
TUniqueFd OpenRegularFileAt(int folder, const std::string& name, struct stat& status, bool& notRegular,
                            int flags = O_RDONLY);

}  // namespace tavlin

#pragma once
// Writing a file the user means, and nothing else. A path may name a new file, or an existing
// regular file that the user may write by its mode bits; for root, whom the kernel lets write
// anything, a file without any write bit counts as read-only, as editors treat it. The path is
// walked as path_walk.h walks it: every link on the way, a folder's as well as the file's own, is
// followed only when it belongs to the user (or to root), and the file is then reached through its
// folder held open. Nothing else is ever opened for writing: a FIFO, a device, a folder, a file
// behind a link someone else planted.
//
// The new contents go into a temporary file beside the target, which is flushed to the disk and
// renamed over the target, and then the folder is flushed: an interruption, a failed write or a full
// disk leaves the old file whole.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/posix/unique_fd.h"

namespace tavlin {

struct TWriteTarget {
  std::string Path;  // the file to write, for messages: the path given, or where its links lead
  TUniqueFd Folder;  // the folder it lies in, reached as the user means
  std::string Name;  // its name there, never a link
  bool Exists = false;
  struct stat Status {};  // the existing file's, when it exists
};

// The file that writing `path` would write. False, with the reason, when it must not be written.
bool FindWriteTarget(const std::string& path, TWriteTarget& target, std::string& why);

// True when the mode bits of a file with this status let the user running the program write it.
bool WritableByMode(const struct stat& status);

enum class TReplaceMode : uint8_t {
  AtomicOnly,       // no temporary file, no save: the old file stays as it was
  InPlaceIfNeeded,  // no temporary file can be made beside an existing file: it is rewritten in
                    // place (room reserved first, written, cut to length, flushed to the disk),
                    // and put back as it was, bytes and length, when a step of that fails
};

// Puts contents into the target found by FindWriteTarget. False with the reason when it was not
// written; the old file is then as it was.
bool ReplaceFile(const TWriteTarget& target, std::string_view contents, TReplaceMode mode, std::string& why);

}  // namespace tavlin

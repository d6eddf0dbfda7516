// The user's files over POSIX: reading through regular_file.h, writing through file_replace.h.
#include "platform/user_files.h"

#include <stdio.h>

#include "platform/posix/file_replace.h"
#include "platform/posix/regular_file.h"

namespace tavlin {

TFileToRead OpenFileToRead(const std::string& path) {
  TFileToRead opened;
  struct stat status {};
  bool notRegular = false;
  TUniqueFd fd = OpenRegularFile(path, status, notRegular);
  if (!fd.Valid()) return opened;
  opened.File.reset(::fdopen(fd.Get(), "rb"));
  if (!opened.File) return opened;
  fd.Release();  // the stream owns it now
  opened.Size = static_cast<uint64_t>(status.st_size);
  return opened;
}

bool ReplaceUserFile(const std::string& path, std::string_view contents, std::string& why) {
  TWriteTarget target;
  if (!FindWriteTarget(path, target, why)) return false;
  return ReplaceFile(target, contents, TReplaceMode::AtomicOnly, why);
}

}  // namespace tavlin

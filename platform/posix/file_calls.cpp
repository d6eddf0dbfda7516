/*
 * Passes each file call on to the system and keeps the pointer that chooses which object receives
 * them. Callers reach that object through FileCalls(), so an override takes effect for calls
 * fetched after it is made.
 */
#include "platform/posix/file_calls.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace tavlin {
namespace {

TFileCalls SystemCalls;
TFileCalls* Current = &SystemCalls;

}  // namespace

int TFileCalls::OpenAt(int folder, const char* name, int flags, mode_t mode) {
  return ::openat(folder, name, flags, mode);
}
ssize_t TFileCalls::Write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int TFileCalls::Fsync(int fd) { return ::fsync(fd); }
int TFileCalls::RenameAt(int folder, const char* from, const char* to) {
  return ::renameat(folder, from, folder, to);
}
int TFileCalls::Ftruncate(int fd, off_t size) { return ::ftruncate(fd, size); }
// Returns errno itself, unlike its neighbours, which return -1 and leave the reason in errno.
int TFileCalls::Allocate(int fd, off_t size) {
  return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0 ? 0 : errno;
}
int TFileCalls::Close(int fd) { return ::close(fd); }
int TFileCalls::UnlinkAt(int folder, const char* name) { return ::unlinkat(folder, name, 0); }

TFileCalls& FileCalls() { return *Current; }

// Overrides may nest, provided they end in reverse order.
TFileCallsOverride::TFileCallsOverride(TFileCalls& calls) : Previous(Current) { Current = &calls; }
TFileCallsOverride::~TFileCallsOverride() { Current = Previous; }

}  // namespace tavlin

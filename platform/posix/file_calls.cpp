/*
 * Passes each file operation on to the matching system call through one process-wide pointer, so
 * whatever goes through FileCalls() reaches the object installed at that moment. An override
 * remembers the pointer it found and puts it back when destroyed, so nested overrides must end in
 * reverse order of creation.
 */
#include "platform/posix/file_calls.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

namespace tavlin {
namespace {

TFileCalls SystemCalls;
TFileCalls* Current = &SystemCalls;

}  // namespace

int TFileCalls::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t TFileCalls::Write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int TFileCalls::Fsync(int fd) { return ::fsync(fd); }
int TFileCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }
int TFileCalls::Ftruncate(int fd, off_t size) { return ::ftruncate(fd, size); }
int TFileCalls::Allocate(int fd, off_t size) { return ::posix_fallocate(fd, 0, size); }
int TFileCalls::Close(int fd) { return ::close(fd); }
int TFileCalls::Unlink(const char* path) { return ::unlink(path); }

TFileCalls& FileCalls() { return *Current; }

// Only the address is kept, so calls must outlive this override.
TFileCallsOverride::TFileCallsOverride(TFileCalls& calls) : Previous(Current) { Current = &calls; }
TFileCallsOverride::~TFileCallsOverride() { Current = Previous; }

}  // namespace tavlin

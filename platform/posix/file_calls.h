#pragma once
// The few system calls that write a file over an old one, behind one object: the real calls by
// default, while a test may put a subclass in their place that watches their order or makes one of
// them fail. They still act on real files. Names are taken in a folder held open (path_walk.h).
#include <sys/types.h>

#include <cstddef>

namespace tavlin {

class TFileCalls {
 public:
  virtual ~TFileCalls() = default;
  virtual int OpenAt(int folder, const char* name, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* data, std::size_t size);
  virtual int Fsync(int fd);
  // Both names in the one folder.
  virtual int RenameAt(int folder, const char* from, const char* to);
  virtual int Ftruncate(int fd, off_t size);
  // Room reserved for the first size bytes without changing the file's length (fallocate with
  // FALLOC_FL_KEEP_SIZE): 0 or an error number.
  virtual int Allocate(int fd, off_t size);
  virtual int Close(int fd);
  virtual int UnlinkAt(int folder, const char* name);
};

// The calls in use now.
TFileCalls& FileCalls();

// Puts other calls in place while it lives.
class TFileCallsOverride {
 public:
  explicit TFileCallsOverride(TFileCalls& calls);
  ~TFileCallsOverride();
  TFileCallsOverride(const TFileCallsOverride&) = delete;
  TFileCallsOverride& operator=(const TFileCallsOverride&) = delete;

 private:
  TFileCalls* Previous;
};

}  // namespace tavlin

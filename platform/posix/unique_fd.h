#pragma once
// The owner of a file descriptor: closed once, when its owner lets go of it, and with errno as it
// was, so a failure's errno is still there to be read on the way out.
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tavlin {

class TUniqueFd {
 public:
  TUniqueFd() = default;
  explicit TUniqueFd(int fd) : Fd(fd) {}
  TUniqueFd(TUniqueFd&& other) noexcept : Fd(other.Release()) {}
  TUniqueFd& operator=(TUniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ~TUniqueFd() { Reset(); }

  int Get() const { return Fd; }
  bool Valid() const { return Fd >= 0; }
  // Hands the descriptor over without closing it.
  int Release() { return std::exchange(Fd, -1); }
  // Closes the descriptor held, if any, and holds fd instead.
  void Reset(int fd = -1) {
    const int old = std::exchange(Fd, fd);
    if (old < 0) return;
    const int saved = errno;
    ::close(old);
    errno = saved;
  }

 private:
  int Fd = -1;
};

}  // namespace tavlin

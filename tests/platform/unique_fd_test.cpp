// The descriptor owner: each descriptor closed exactly once, by whoever holds it last, and errno
// left as the failure that came before set it.
#include "platform/posix/unique_fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tavlin {
namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

int OpenNull() {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  return fd;
}

TEST(UniqueFd, ClosesWhatItHoldsWhenItGoes) {
  const int fd = OpenNull();
  {
    const TUniqueFd owner(fd);
    EXPECT_TRUE(owner.Valid());
    EXPECT_EQ(owner.Get(), fd);
  }
  EXPECT_FALSE(IsOpen(fd));
}

TEST(UniqueFd, ReleaseHandsItOverOpen) {
  const int fd = OpenNull();
  {
    TUniqueFd owner(fd);
    EXPECT_EQ(owner.Release(), fd);
    EXPECT_FALSE(owner.Valid());
  }
  EXPECT_TRUE(IsOpen(fd));
  ::close(fd);
}

TEST(UniqueFd, AMoveLeavesOneOwner) {
  const int a = OpenNull(), b = OpenNull();
  {
    TUniqueFd first(a);
    TUniqueFd second(std::move(first));
    EXPECT_FALSE(first.Valid());
    EXPECT_EQ(second.Get(), a);
    TUniqueFd third(b);
    third = std::move(second);  // b is closed now, a changes hands
    EXPECT_FALSE(IsOpen(b));
    EXPECT_TRUE(IsOpen(a));
    EXPECT_EQ(third.Get(), a);
  }
  EXPECT_FALSE(IsOpen(a));
}

TEST(UniqueFd, ClosingKeepsErrno) {
  TUniqueFd owner(OpenNull());
  errno = EACCES;  // as a failed call before the close would leave it
  owner.Reset(OpenNull());
  EXPECT_EQ(errno, EACCES);
  const int held = owner.Get();
  errno = ENOENT;
  owner.Reset();
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(IsOpen(held));
  EXPECT_FALSE(owner.Valid());
}

}  // namespace
}  // namespace tavlin

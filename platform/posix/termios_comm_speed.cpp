/*
 * Reads and sets a tty's speed as a number through the kernel's termios2 ioctls; setting it is a
 * read, a change and a write back.
 */
#include "platform/posix/termios_comm_speed.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

// <sys/ioctl.h> would bring glibc's termios types beside the kernel's.
extern "C" int ioctl(int fd, unsigned long request, ...);

namespace tavlin {

bool SetSpeedAsNumber(int fd, uint32_t speed) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return false;
  // Old speed bits left in either field would mix with BOTHER into another value.
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = speed;
  t.c_ospeed = speed;
  return ioctl(fd, TCSETS2, &t) == 0;
}

std::optional<uint32_t> DeviceSpeed(int fd) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return std::nullopt;
  return t.c_ospeed;
}

}  // namespace tavlin

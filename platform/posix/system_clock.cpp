#include "platform/posix/system_clock.h"

#include <time.h>

#include <cerrno>

namespace tavlin {

void TSystemClock::Pause(std::chrono::milliseconds pause) {
  timespec until{};
  ::clock_gettime(CLOCK_MONOTONIC, &until);
  const auto ms = pause.count();
  until.tv_sec += static_cast<time_t>(ms / 1000);
  until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    ++until.tv_sec;
    until.tv_nsec -= 1000000000L;
  }
  // An absolute deadline, so a signal that cuts the sleep short does not shorten the pause.
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
}

}  // namespace tavlin

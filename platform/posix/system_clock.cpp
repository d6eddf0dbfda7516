#include "platform/posix/system_clock.h"

#include <time.h>

namespace tavlin {

int TSystemClock::Seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // Time zones are whole minutes apart, so the seconds of UTC are those of the local time of day,
  // and no leap-second 60 can appear.
  return static_cast<int>(now.tv_sec % 60);
}

void TSystemClock::Nap() {
  timespec pause{0, 5 * 1000 * 1000};
  ::nanosleep(&pause, nullptr);
}

}  // namespace tavlin

/*
 * Gives the scripted readings in order, then counts on from the last, with 0 after 59.
 */
#include "platform/testing/fake_clock.h"

namespace tavlin {

int TFakeClock::Seconds() {
  if (ReadingsTaken < Readings.size()) Last = Readings[ReadingsTaken];
  else Last = (Last + 1) % 60;
  ++ReadingsTaken;
  return Last;
}

}  // namespace tavlin

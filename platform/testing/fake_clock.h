#pragma once
// A clock that reads a script of seconds, for waits that tests must not sleep through.
#include <cstddef>
#include <vector>

#include "platform/clock.h"

namespace tavlin {

class TFakeClock : public IClock {
 public:
  TFakeClock() = default;
  explicit TFakeClock(std::vector<int> readings) : Readings(std::move(readings)) {}

  // Readings in order; once they run out the clock ticks on a second per reading, so no wait on it
  // can last for ever.
  std::vector<int> Readings;
  std::size_t ReadingsTaken = 0;
  int Naps = 0;

  int Seconds() override;
  void Nap() override { ++Naps; }

 private:
  int Last = 0;
};

}  // namespace tavlin

#pragma once
// The pauses the program waits through, behind a seam so that tests do not sleep.
#include <chrono>

namespace tavlin {

class IClock {
 public:
  virtual ~IClock() = default;
  // Blocks the calling thread for the whole pause.
  virtual void Pause(std::chrono::milliseconds pause) = 0;
  // The time on the monotonic clock, for what must happen at least every so often.
  virtual std::chrono::steady_clock::time_point Now() const { return std::chrono::steady_clock::now(); }
};

}  // namespace tavlin

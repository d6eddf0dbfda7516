#pragma once
#include "platform/clock.h"

namespace tavlin {

// Pauses on the monotonic clock, to their end whatever signals arrive meanwhile.
class TSystemClock final : public IClock {
 public:
  void Pause(std::chrono::milliseconds pause) override;
};

}  // namespace tavlin

#pragma once
#include "platform/clock.h"

namespace tavlin {

// The real time of day; Nap sleeps a few milliseconds so a wait for the next second does not spin.
class TSystemClock final : public IClock {
 public:
  int Seconds() override;
  void Nap() override;
};

}  // namespace tavlin

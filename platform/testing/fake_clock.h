#pragma once
// A clock whose pauses take no time: it records them, and lets a test look at the world while
// one lasts.
#include <chrono>
#include <functional>
#include <vector>

#include "platform/clock.h"

namespace tavlin {

class TFakeClock : public IClock {
 public:
  std::vector<std::chrono::milliseconds> Pauses;
  std::function<void()> DuringPause;  // runs in the middle of each pause

  void Pause(std::chrono::milliseconds pause) override {
    Pauses.push_back(pause);
    if (DuringPause) DuringPause();
  }
};

}  // namespace tavlin

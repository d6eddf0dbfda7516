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
  // The time Now tells: it moves only with the pauses and when a test moves it.
  std::chrono::steady_clock::time_point Time{};

  void Pause(std::chrono::milliseconds pause) override {
    Pauses.push_back(pause);
    Time += pause;
    if (DuringPause) DuringPause();
  }
  std::chrono::steady_clock::time_point Now() const override { return Time; }
};

}  // namespace tavlin

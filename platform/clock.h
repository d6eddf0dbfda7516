#pragma once
// The time of day as the program reads it, behind a seam so that tests do not sleep.

namespace tavlin {

class IClock {
 public:
  virtual ~IClock() = default;
  virtual int Seconds() = 0;  // seconds of the time of day, 0 to 59
  // Lets a little time pass while waiting for Seconds to change (a real clock sleeps briefly).
  virtual void Nap() = 0;
};

}  // namespace tavlin

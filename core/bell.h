#pragma once
// The screen buffer's one call outside itself: the alert sound for BEL. The window layer provides it.

namespace tavlin {

class TBell {
 public:
  virtual ~TBell() = default;
  // The platform's alert sound; the buffer passes 0, the default sound.
  virtual void MessageBeep(unsigned type) = 0;
};

// A bell that makes no sound, for tools that have no desktop.
class TSilentBell final : public TBell {
 public:
  void MessageBeep(unsigned) override {}
};

}  // namespace tavlin

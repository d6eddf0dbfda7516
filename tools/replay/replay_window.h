#pragma once
// The window a replay runs in: it has no pixels, so it only counts what the interpreter asks of it.
// The buffer keeps its Drawn flags itself.
#include "core/escape_interpreter.h"

namespace tavlin {

class TReplayWindow final : public TTermRequests {
 public:
  void ScrollScreenUp() override { ++Scrolls; }
  void RepaintErased() override { ++Repaints; }
  void ScrollToCursor() override {}

  long Scrolls = 0;
  long Repaints = 0;
};

}  // namespace tavlin

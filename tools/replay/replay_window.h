#pragma once
// The window a replay runs in: it has no pixels, so it only counts what the interpreter asks of it
// and keeps the Drawn flags as the terminal window would.
#include "core/escape_interpreter.h"
#include "core/screen_lines.h"

namespace tavlin {

class TReplayWindow final : public TTermRequests {
 public:
  explicit TReplayWindow(TScreenLines& lines) : Lines(lines) {}

  void ScrollScreenUp() override { ++Scrolls; }
  void RepaintErased() override { ++Repaints; }
  void ScrollToCursor() override;

  long Scrolls = 0;
  long Repaints = 0;

 private:
  TScreenLines& Lines;
};

}  // namespace tavlin

#pragma once
// What the terminal window does for the interpreter, minus the pixels. Defined in its own file, as the
// window is, so the receive loop reaches it through a real virtual call.
#include "core/escape_interpreter.h"
#include "core/screen_lines.h"

namespace tavlin::bench {

class TBenchWindow final : public TTermRequests {
 public:
  explicit TBenchWindow(TScreenLines& lines) : Lines(lines) {}
  void ScrollScreenUp() override;
  void RepaintErased() override;
  // The window's cheap path: compare the cursor line's row with the view, which
  // here shows all 60 rows, so the view never has to move.
  void ScrollToCursor() override;

  long Scrolls = 0;
  long Repaints = 0;
  long ViewMoves = 0;

 private:
  TScreenLines& Lines;
  int YPos = 0;
  int ClientBottom = 960;
  int CharHeight = 16;
};

}  // namespace tavlin::bench

#include "bench/core/bench_window.h"

namespace tavlin::bench {

void TBenchWindow::ScrollScreenUp() { ++Scrolls; }

void TBenchWindow::RepaintErased() { ++Repaints; }

void TBenchWindow::ScrollToCursor() {
  // The same steps as the window's: the row against the view's top, then against its height. The
  // interpreter has marked the line changed itself.
  const int r = Lines.CurRow - 1;
  const int d = r - YPos;
  if (d < 0) {
    YPos += d;
    ++ViewMoves;
  }
  const int v = ClientBottom / CharHeight;
  if (d + 1 > v) {
    YPos += d + 1 - v;
    ++ViewMoves;
  }
}

}  // namespace tavlin::bench

/*
 * Clears the Drawn mark of the cursor's line, scrolling nothing.
 */
#include "tools/replay/replay_window.h"

namespace tavlin {

void TReplayWindow::ScrollToCursor() { Lines.CursorLine().Drawn = 0; }

}  // namespace tavlin

// The window's side of a change of the terminal font: the cell grid and the glyph cells made anew
// for it, and the frame resized so that the view keeps the columns and rows it showed.
#include <QScreen>
#include <algorithm>

#include "platform/qt/qt_fonts.h"
#include "platform/qt/qt_window_host.h"

namespace tavlin {

void TQtWindowHost::SetTerminalFont(std::string_view family, int pixelSize) {
  const TLogFont before = TerminalFont();
  const TLogFont& after = ChooseTerminalFont({std::string(family), pixelSize});
  if (!Frame || !ViewWidget || after == before) return;
  const int oldWidth = std::max(1, before.Width), oldHeight = std::max(1, before.Height + 4);
  const int columns = ViewWidget->width() / oldWidth, rows = ViewWidget->height() / oldHeight;
  // Below the last row the caret's spare pixel rows, kept as they are.
  const int spare = ViewWidget->height() - rows * oldHeight;
  Drawers.Clear();
  UseRatio(Pixels.Ratio());
  const QSize view(std::max(1, columns) * after.Width, std::max(1, rows) * (after.Height + 4) + spare);
  // The view's resize (WM_SIZE, an erased image) follows from the frame's. Never past the screen:
  // a large font then shows fewer cells, and the scroll bars reach the rest.
  QSize frame = Frame->size() + (view - ViewWidget->size());
  if (const QScreen* screen = Frame->screen()) frame = frame.boundedTo(screen->availableSize());
  Frame->resize(frame);
}

}  // namespace tavlin

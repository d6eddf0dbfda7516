// The caret on the cursor cell, the view following the cursor, the scroll bars, focus and sizing.
#include <algorithm>

#include "app/term_window.h"

namespace tavlin {

void TTermWindow::ShowTermCaret() {
  if (Destroyed()) return;
  const int dx = Terminal->CursorCol() - Scroller.XPos;
  const int dy = Terminal->CursorRow() + 1 - Scroller.YPos;
  if (dx < 0 || dy < 0 || !Host.HasWindow()) return;
  if (HzOff) {
    Host.CreateCaret(CharWidth, 2);
    Host.SetCaretPos(dx * CharWidth, dy * CharHeight);
  } else {
    Host.CreateCaret(2, CharHeight);
    Host.SetCaretPos(dx * CharWidth, (dy - 1) * CharHeight);
  }
  Host.ShowCaret();
}

void TTermWindow::HideTermCaret() { Host.DestroyCaret(); }

void TTermWindow::ScrollToCursor() {
  // This runs for every character received: the usual case, a cursor line inside the view, takes
  // a few instructions and calls nothing.
  const int r = Terminal->CursorRow();
  const int d = r - Scroller.YPos;
  if (d >= 0 && ClientRect.Bottom == LinesInViewFor[0] && CharHeight == LinesInViewFor[1] &&
      d + 1 <= LinesInView)
    return;
  ScrollCursorLineIntoView(d);
}

void TTermWindow::ScrollCursorLineIntoView(int d) {
  // The lines that fit, divided out again only when the client height or the cell changed.
  if (ClientRect.Bottom != LinesInViewFor[0] || CharHeight != LinesInViewFor[1]) {
    LinesInViewFor[0] = ClientRect.Bottom;
    LinesInViewFor[1] = CharHeight;
    LinesInView = ClientRect.Bottom / CharHeight;
  }
  const int v = LinesInView;
  // Above the view: the cursor line becomes its top line; below its last whole line: the last one.
  const int by = d < 0 ? d : (d + 1 > v ? d + 1 - v : 0);
  const int to = std::max(0, std::min(Scroller.YPos + by, Scroller.YRange));
  if (to == Scroller.YPos) return;
  // The rows the move uncovers show lines the screen had already drawn elsewhere: every line is
  // drawn again, or a jump of the cursor would leave them blank until Redraw Screen.
  OweAllRows();
  Scroller.ScrollBy(0, by);
}

void TTermWindow::WMSetFocus(const TMessage&) {
  OweAllRows();
  HasFocus = true;
  if (LoopRunning) ShowTermCaret();
}

void TTermWindow::WMKillFocus(const TMessage&) {
  if (LoopRunning) HideTermCaret();
  HasFocus = false;
}

void TTermWindow::WMVScroll(const TMessage& msg) {
  OweAllRows();
  Scroller.VScroll(static_cast<int>(msg.WParam), LoWord(msg.LParam));
}

void TTermWindow::WMHScroll(const TMessage& msg) {
  // Every line is marked undrawn before the scroll, so the uncovered columns show their text at
  // once; marked after it, they would stay blank until some later paint.
  OweAllRows();
  Scroller.HScroll(static_cast<int>(msg.WParam), LoWord(msg.LParam));
  OweAllRows();
}

void TTermWindow::WMSize(const TMessage& msg) {
  OweAllRows();
  if (msg.WParam != SIZE_MINIMIZED) Scroller.SetPageSize();
  if (HasFocus && LoopRunning) HideTermCaret();
  const int height = HiWord(msg.LParam);
  const int v = height / CharHeight;
  Scroller.SetRange(80, 60 - v);
  if (Host.HasWindow()) ClientRect = Host.GetClientRect();
  if (HasFocus && LoopRunning) {
    ScrollToCursor();
    ShowTermCaret();
  }
}

}  // namespace tavlin

// The view: font and cell, painting the rows due, the caret on the cursor cell, the view following
// the cursor, the scroll bars, focus and sizing.
#include "app/term_view.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/hz_decoder.h"
#include "platform/chinese_text.h"

namespace tavlin {

namespace {
// Eighty blanks: drawn from the end of a line's text to column 80.
constexpr const char* Blanks =
    "                                                                                ";
}  // namespace

TTermView::TTermView(IWindowHost& host, const TTermModes& modes, const bool& hzOff,
                     const TSelection& selection)
    : Scroller(host, 1, 1, 100, 100), Host(host), Modes(modes), HzOff(hzOff), Selection(selection) {}

void TTermView::Attach(ITerminal* terminal) {
  Terminal = terminal;
  CellTerm = dynamic_cast<TCellTerminal*>(terminal);
  Owed.assign(terminal ? static_cast<std::size_t>(terminal->Rows()) : 0, false);
}

void TTermView::TerminalResized() {
  if (!Terminal) return;
  Owed.assign(static_cast<std::size_t>(Terminal->Rows()), true);
  if (CharHeight > 0) SetScrollRange(ClientRect.Right, ClientRect.Bottom);
  Host.InvalidateRect(nullptr, true);
}

std::pair<int, int> TTermView::CellsThatFit() const {
  const int width = std::max<int>(1, CharWidth), height = std::max<int>(1, CharHeight);
  return {std::clamp(ClientRect.Right / width, 1, 1000), std::clamp(ClientRect.Bottom / height, 1, 1000)};
}

void TTermView::SetupFont() {
  {
    auto dc = Host.GetDC();
    CharHeight = 0;
    dc->EnumFonts("Courier", [this](const TLogFont& font) {
      if (CharHeight != 0) return;
      FontInfo = font;
      CharHeight = static_cast<int16_t>(font.Height + 4);
      CharWidth = static_cast<int16_t>(font.Width);
    });
  }  // ReleaseDC
  // The cell is a divisor for the view's height; a window layer that reports no font at all still
  // gets a cell of the classic 8 by 16 pixels rather than a division by zero.
  if (CharHeight <= 0 || CharWidth <= 0) {
    FontInfo = TLogFont{12, 8, 400, true, "Courier"};
    CharHeight = 16;
    CharWidth = 8;
  }
  Scroller.SetUnits(CharWidth, CharHeight);
  Scroller.SetRange(Cols(), Rows());
  Scroller.ScrollTo(0, 0);
}

void TTermView::Paint(IDeviceContext& dc) {
  if (!Terminal) return;
  Scroller.BeginView(dc);
  PaintStep(dc);
  Scroller.EndView();
}

void TTermView::PaintStep(IDeviceContext& dc) {
  // A terminal that changed its size before the view was told owes every row.
  if (Owed.size() != static_cast<std::size_t>(Terminal->Rows()))
    Owed.assign(static_cast<std::size_t>(Terminal->Rows()), true);
  if (CellTerm && dc.WindowColors() != Palette.Window()) Palette = TCellPalette(dc.WindowColors());
  const TFontHandle font = dc.CreateFontIndirect(FontInfo);
  const TFontHandle before = dc.SelectObject(font);
  for (int k = 0; k < Terminal->Rows(); ++k) {
    if (!RowPaintDue(k)) continue;
    DrawLine(dc, static_cast<int16_t>(k * CharHeight), Terminal->Row(k));
    DrawSelection(dc, static_cast<int16_t>(k * CharHeight), k);
  }
  dc.SelectObject(before);
  dc.DeleteObject(font);
}

void TTermView::DrawLine(IDeviceContext& dc, int16_t y, const TTermRow& row) {
  if (row.HasCells()) {
    DrawCells(dc, y, row.Cells);
    return;
  }
  const int len = static_cast<int>(row.Bytes.size());
  if (len > LineBytes) return;
  // An empty line is drawn as 80 blanks: left undrawn, text the host erased at column 0 with
  // ESC [ K would stay on the screen.
  if (len > 0) {
    std::array<Byte, LineBytes + 1> copy{};
    std::memcpy(copy.data(), row.Bytes.data(), static_cast<size_t>(len));
    copy[static_cast<size_t>(len)] = 0;
    DecodeHzLine(copy.data(), Modes.HzDelimiters, HzOff, row.Hz);
    CHNTEXTOUT(dc, 0, y, copy.data(), len);
  }
  if (len < ScreenCols)
    dc.TextOut(len * CharWidth, y, reinterpret_cast<const Byte*>(Blanks), ScreenCols - len);
  DrawSpans(dc, y, row.Spans);
}

void TTermView::DrawCells(IDeviceContext& dc, int16_t y, std::span<const TCell> cells) {
  const int n = static_cast<int>(cells.size());
  int runStart = 0, runWidth = 1;
  TCellStyle style;
  TCellAttrs styled{~0u, ~0u, 0};  // the attributes style was worked out for
  RunText.clear();
  const auto flush = [&] {
    if (!RunText.empty()) dc.DrawCells(runStart * CharWidth, y, RunText, style, runWidth);
    RunText.clear();
  };
  for (int c = 0; c < n;) {
    const TCell& cell = cells[static_cast<std::size_t>(c)];
    const int width = cell.Width == TCellWidth::Wide && c + 1 < n ? 2 : 1;
    if (cell.Attrs() != styled) {
      const TCellStyle next = Palette.Style(cell);
      styled = cell.Attrs();
      if (next != style) {
        flush();
        style = next;
      }
    }
    if (width != runWidth) {
      flush();
      runWidth = width;
    }
    if (RunText.empty()) runStart = c;
    // A right half without its left one, a control character, or text not to be seen: a blank.
    const bool blank = cell.Width == TCellWidth::WideRight || cell.Ch < U' ' || (cell.Flags & CellInvisible);
    RunText.push_back(blank ? U' ' : cell.Ch);
    c += width;
  }
  flush();
}

void TTermView::DrawSpans(IDeviceContext& dc, int16_t y, std::span<const TInverseSpan> spans) {
  // Last to first. An open span, and one closed left of where it opened, cover no column.
  for (auto span = spans.rbegin(); span != spans.rend(); ++span)
    if (span->EndCol != -1 && span->EndCol > span->StartCol)
      dc.InvertRect(TRect{span->StartCol * CharWidth, y, span->EndCol * CharWidth, y + CharHeight});
}

void TTermView::DrawSelection(IDeviceContext& dc, int16_t y, int row) {
  const std::optional<TSelectRange>& range = Selection.Selected();
  if (!range) return;
  const auto [from, to] = range->ColumnsOn(row);
  if (to > from) dc.InvertRect(TRect{from * CharWidth, y, to * CharWidth, y + CharHeight});
}

void TTermView::Redraw() {
  OweAllRows();
  Host.InvalidateRect(nullptr, true);
  Host.UpdateWindow();
  PaintTaken();
}

void TTermView::PaintTaken() {
  if (Terminal) Terminal->TakeDamage();
  Owed.assign(Owed.size(), false);
}

void TTermView::BeginReceivedPaint() {
  HideTermCaret();
  Host.BeginBatch();
}

void TTermView::EndReceivedPaint(bool finishNow) {
  if (finishNow)
    FinishPaint();
  else
    PaintOwed = true;
}

void TTermView::FinishPaint() {
  PaintOwed = false;
  Host.InvalidateRect(nullptr, false);
  Host.UpdateWindow();
  Host.EndBatch();
  ShowTermCaret();
  PaintTaken();
}

void TTermView::ShowTermCaret() {
  if (!Terminal) return;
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
  // A cursor the host hid shows no caret; the caret is still placed, as the input method's
  // pre-edit and window go where it stands.
  if (CursorShown()) Host.ShowCaret();
}

void TTermView::HideTermCaret() { Host.DestroyCaret(); }

void TTermView::ScrollToCursor() {
  // This runs for every character received: the usual case, a cursor line inside the view, takes
  // a few instructions and calls nothing.
  const int r = Terminal->CursorRow();
  const int d = r - Scroller.YPos;
  if (d >= 0 && ClientRect.Bottom == LinesInViewFor[0] && CharHeight == LinesInViewFor[1] &&
      d + 1 <= LinesInView)
    return;
  ScrollCursorLineIntoView(d);
}

void TTermView::ScrollCursorLineIntoView(int d) {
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

void TTermView::ScrollScreenUp() {
  Host.ScrollWindow(0, -CharHeight);
  Host.UpdateWindow();
}

void TTermView::RepaintErased() {
  Host.InvalidateRect(nullptr, true);
  Host.UpdateWindow();
}

void TTermView::LoopStarted() {
  LoopRunning = true;
  if (HasFocus) ShowTermCaret();
}

void TTermView::WMSetFocus() {
  OweAllRows();
  HasFocus = true;
  if (LoopRunning) ShowTermCaret();
}

void TTermView::WMKillFocus() {
  if (LoopRunning) HideTermCaret();
  HasFocus = false;
}

void TTermView::WMVScroll(const TMessage& msg) {
  OweAllRows();
  Scroller.VScroll(static_cast<int>(msg.WParam), LoWord(msg.LParam));
}

void TTermView::WMHScroll(const TMessage& msg) {
  // Every line is marked undrawn before the scroll, so the uncovered columns show their text at
  // once; marked after it, they would stay blank until some later paint.
  OweAllRows();
  Scroller.HScroll(static_cast<int>(msg.WParam), LoWord(msg.LParam));
  OweAllRows();
}

void TTermView::WMSize(const TMessage& msg) {
  OweAllRows();
  if (msg.WParam != SIZE_MINIMIZED) Scroller.SetPageSize();
  if (HasFocus && LoopRunning) HideTermCaret();
  SetScrollRange(LoWord(msg.LParam), HiWord(msg.LParam));
  if (Host.HasWindow()) ClientRect = Host.GetClientRect();
  if (HasFocus && LoopRunning) {
    ScrollToCursor();
    ShowTermCaret();
  }
}

void TTermView::SetScrollRange(int width, int height) {
  const int v = height / CharHeight;
  if (!CellTerm) {
    Scroller.SetRange(Cols(), Rows() - v);
    return;
  }
  // A screen of cells scrolls only as far as it is larger than the window.
  const int columns = width / std::max<int>(1, CharWidth);
  Scroller.SetRange(std::max(0, Cols() - columns), std::max(0, Rows() - v));
}

TSelectPoint TTermView::PointerCell(const TMessage& msg) const {
  const int x = PointerX(msg.LParam), y = PointerY(msg.LParam);
  const int width = std::max<int>(1, CharWidth), height = std::max<int>(1, CharHeight);
  // Pixels to the view's cells, then the view's place on the screen. A drag above the screen
  // reaches the start of the top row, one below it the end of the bottom row.
  const int row = (y < 0 ? -1 : y / height) + Scroller.YPos;
  if (row < 0) return {0, 0};
  if (row >= Rows()) return {Rows() - 1, 2 * Cols()};
  const int half = (x < 0 ? -1 : 2 * x / width) + 2 * Scroller.XPos;
  return {row, std::clamp(half, 0, 2 * Cols())};
}

}  // namespace tavlin

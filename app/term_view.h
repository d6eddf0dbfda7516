#pragma once
// The terminal's view: the character cell and its font, the scroller over the screen, the caret on
// the cursor cell, the view following the cursor, and the paint the view owes. It pulls the rows it
// paints from the terminal through the seam (core/terminal_seam.h) and hears from the interpreter
// when the screen scrolled, was erased or the cursor moved (TTermRequests).
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/cell_palette.h"
#include "app/scroller.h"
#include "app/selection.h"
#include "core/cell_terminal.h"
#include "core/escape_interpreter.h"
#include "core/inverse_span.h"
#include "core/screen_lines.h"
#include "core/term_modes.h"
#include "core/terminal_seam.h"
#include "platform/device_context.h"
#include "platform/messages.h"
#include "platform/window_host.h"

namespace tavlin {

class TTermView final : public TTermRequests {
 public:
  // hzOff: the input mode, which decides the caret's shape and how HZ text is drawn; selection: what
  // is drawn inverted over the text. Both belong to the window and outlive the view.
  TTermView(IWindowHost& host, const TTermModes& modes, const bool& hzOff, const TSelection& selection);

  // The terminal whose rows the view paints; none once it is gone.
  void Attach(ITerminal* terminal);
  const ITerminal* Attached() const { return Terminal; }
  // The attached terminal took another size: the rows owed, the scroller's range and every row.
  void TerminalResized();
  // The screen that fits the client area in whole cells (at least 1 x 1, at most 1000 x 1000), for
  // a terminal whose size follows the window.
  std::pair<int, int> CellsThatFit() const;

  // Font and character cell, scroller units and range, view at the top left.
  void SetupFont();
  void Paint(IDeviceContext& dc);  // origin from the scroller, the rows due, the thumbs
  void PaintStep(IDeviceContext& dc);
  void DrawLine(IDeviceContext& dc, int16_t y, const TTermRow& row);
  void DrawSpans(IDeviceContext& dc, int16_t y, std::span<const TInverseSpan> spans);
  // A row of cells: runs of one style and width, each drawn at once.
  void DrawCells(IDeviceContext& dc, int16_t y, std::span<const TCell> cells);
  // Redraw Screen: every row erased and drawn again at once.
  void Redraw();

  void ShowTermCaret();
  void HideTermCaret();
  // The interpreter's requests.
  void ScrollToCursor() override;
  void ScrollScreenUp() override;
  void RepaintErased() override;

  // Window messages that move or size the view, or give or take its focus.
  void WMSetFocus();
  void WMKillFocus();
  void WMHScroll(const TMessage& msg);
  void WMVScroll(const TMessage& msg);
  void WMSize(const TMessage& msg);
  // The loop runs from now on: the caret may show, at once when the window has focus.
  void LoopStarted();

  // The rows the view owes a paint for its own reasons (it moved, the selection changed, Redraw):
  // the next paint draws them as well as the rows the terminal changed. Both are settled by
  // PaintTaken once a paint drew them.
  void OweAllRows() { Owed.assign(Owed.size(), true); }
  void OweRow(int row) { Owed[static_cast<std::size_t>(row)] = true; }
  void PaintTaken();
  // True when the next paint draws row (0 for the top one).
  bool RowPaintDue(int row) const { return Terminal->Changed(row) || Owed[static_cast<std::size_t>(row)]; }

  // A poll's repaint: begun with the caret hidden and the host's batch open; then either done at
  // once or, while the host would not show it before its next frame anyway, owed (PaintOwed) until
  // FinishPaint, which is done before anything else touches the window.
  void BeginReceivedPaint();
  void EndReceivedPaint(bool finishNow);
  void FinishPaint();
  bool PaintOwed = false;

  // The screen cell under a pointer position of msg: a row, and a half-column (0 to 160).
  TSelectPoint PointerCell(const TMessage& msg) const;

  TRect ClientRect;
  TLogFont FontInfo;
  int16_t CharHeight = 0;
  int16_t CharWidth = 0;
  bool HasFocus = false;
  bool LoopRunning = false;
  TScroller Scroller;

 private:
  friend struct TTermWindowView;  // app/term_window_view.h, for tests and benchmarks
  void DrawSelection(IDeviceContext& dc, int16_t y, int row);
  // Whether the caret is to be seen: a cell terminal's host may hide its cursor.
  bool CursorShown() const { return !CellTerm || CellTerm->Emulation().GetModes().CursorVisible; }
  // The scroller's range for the screen and a client area.
  void SetScrollRange(int width, int height);
  // The screen's size in cells: the terminal's, 80 x 60 before one is attached.
  int Rows() const { return Terminal ? Terminal->Rows() : ScreenRows; }
  int Cols() const { return Terminal ? Terminal->Cols() : ScreenCols; }
  // ScrollToCursor's work when the cursor line is not already in the view (d: its distance from
  // the view's top line).
  [[gnu::noinline]] void ScrollCursorLineIntoView(int d);

  IWindowHost& Host;
  const TTermModes& Modes;
  const bool& HzOff;
  const TSelection& Selection;
  ITerminal* Terminal = nullptr;
  TCellTerminal* CellTerm = nullptr;  // the same terminal when it is the ANSI one
  TCellPalette Palette;
  std::u32string RunText;  // DrawCells's room, kept for its capacity
  std::vector<bool> Owed;  // one a row of the terminal
  int LinesInView = 0;     // ClientRect.Bottom div CharHeight, for these two values:
  int LinesInViewFor[2] = {-1, -1};
};

}  // namespace tavlin

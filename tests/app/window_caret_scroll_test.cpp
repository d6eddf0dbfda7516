// The caret's shape and place, the view following the cursor, the scroll bars, focus and sizing,
// with a cell of 8 by 16 pixels.
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

class CaretTest : public WindowTest {};

// CurRow counts from 1 while the view's YPos counts the rows scrolled off, so CurRow - YPos is 1
// for the top row shown. The Off HZ underline goes at (CurRow - YPos) * 16, just below the cell;
// the upright bar of the other mode starts one row higher, at the cell's top.
TEST_F(CaretTest, ShapeAndPlaceFollowModeCursorAndView) {
  struct Case {
    int col, row, scrollCol, scrollRow;
    bool hzOff;
    bool made;
    int w, h, x, y;
  };
  // Row 31 in a view scrolled by 10 gives 21: the underline lies at 21 * 16 = 336 and the bar at
  // 20 * 16 = 320, both at x (20 - 5) * 8 = 120.
  const std::vector<Case> cases = {
      {0, 1, 0, 0, true, true, 8, 2, 0, 16},         {0, 1, 0, 0, false, true, 2, 16, 0, 0},
      {20, 31, 5, 10, false, true, 2, 16, 120, 320}, {20, 31, 5, 10, true, true, 8, 2, 120, 336},
      {3, 1, 5, 0, true, false, 0, 0, 0, 0},   // left of the view: no caret
      {0, 5, 0, 10, true, false, 0, 0, 0, 0},  // above the view
      {0, 10, 0, 10, true, true, 8, 2, 0, 0},  // the line just above the view: dy 0
      {0, 10, 0, 10, false, true, 2, 16, 0, -16},
  };
  Run(960);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.col << "," << c.row << " view " << c.scrollCol << "," << c.scrollRow);
    L().CurCol = static_cast<int16_t>(c.col);
    L().CurRow = static_cast<int16_t>(c.row);
    View().Scroller.XPos = c.scrollCol;
    View().Scroller.YPos = c.scrollRow;
    Input().HzOff = c.hzOff;
    Host.Clear();
    Window->View().ShowTermCaret();
    if (!c.made) {
      // No call at all is expected here, so a cursor outside the view must not even place or hide
      // a caret.
      EXPECT_TRUE(Host.Calls.empty());
      continue;
    }
    // The whole list is compared, so the order counts too: the caret is made, then placed, then
    // shown.
    EXPECT_EQ(Host.Calls,
              (std::vector<std::string>{
                  "CreateCaret(" + std::to_string(c.w) + "," + std::to_string(c.h) + ")",
                  "SetCaretPos(" + std::to_string(c.x) + "," + std::to_string(c.y) + ")", "ShowCaret"}));
  }
}

// Unlike the other tests, this one builds the window object but never has the host create its
// window.
TEST_F(CaretTest, NoCaretWithoutThePlatformWindow) {
  Window = std::make_unique<TTermWindow>(TTermWindowDeps{Host, Comm, Clock, Box, Bell, Settings}, Modes,
                                         TermCaption);
  Window->View().ShowTermCaret();
  EXPECT_EQ(Host.Count("CreateCaret"), 0);
}

// A cursor below the view ends on the last whole row, YPos = row - V, where V is the number of
// whole rows that fit: 60 - 20 = 40. A cursor above it ends on the first, YPos = row - 1: 5 - 1 =
// 4. The pixels scrolled are the change in YPos times 16, negative when the view moves down.
TEST_F(CaretTest, ScrollToCursorBringsTheCursorLineIntoView) {
  struct Case {
    int clientHeight, scrollRow, cursorRow, wantRow;
    std::vector<std::string> scrolls;
  };
  const std::vector<Case> cases = {
      {320, 0, 60, 40, {"ScrollWindow(0,-640)"}},  // rows 41..60 shown, the cursor line last
      {480, 10, 5, 4, {"ScrollWindow(0,96)"}},     // by -6 lines: the cursor line on top
      {480, 0, 12, 0, {}},                         // inside the view
      {10, 0, 1, 1, {"ScrollWindow(0,-16)"}},      // V = 0: the line lies just above the view
      {10, 3, 9, 9, {"ScrollWindow(0,-96)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.clientHeight << " " << c.scrollRow << " " << c.cursorRow);
    // The old window goes before the host it was made with is replaced, and each case then starts
    // from a fresh one.
    Window.reset();
    Host = THookedHost{};
    Comm.Log = &Host.Calls;
    Run(c.clientHeight);
    // A range of 60 whatever the height keeps the range from cutting short a wanted row, the
    // largest being 40.
    View().Scroller.YRange = 60;
    View().Scroller.YPos = c.scrollRow;
    // With every row marked painted first, the rows found due below can only come from the
    // cursor's move.
    V().AllPainted();
    Host.Clear();
    Feed("\x1b[" + std::to_string(c.cursorRow) + ";1H");  // the cursor to the row: the view follows
    EXPECT_EQ(L().CurRow, c.cursorRow);
    EXPECT_EQ(L().At(c.cursorRow - 1).Drawn, 0);
    EXPECT_EQ(View().Scroller.YPos, c.wantRow);
    EXPECT_EQ(Host.CallsStartingWith("ScrollWindow"), c.scrolls);
    // A move of the view draws every line again; without one only the cursor line is undrawn.
    int undrawn = 0;
    for (int r = 0; r < 60; ++r) undrawn += Window->View().RowPaintDue(r);
    EXPECT_EQ(undrawn, c.scrolls.empty() ? 1 : 60);
    EXPECT_EQ(Host.Count("CreateCaret"), 0) << "the caret is not moved here";
  }
}

TEST_F(CaretTest, ACursorJumpOutOfTheViewDrawsEveryUncoveredRowAtOnce) {
  Run(480);  // 30 rows in view
  std::string text;
  // The last row has no line end: one more would scroll the 60-row screen and lose "row 1".
  for (int i = 1; i <= 60; ++i) text += "row " + std::to_string(i) + (i < 60 ? "\r\n" : "");
  Feed(text);
  ASSERT_EQ(View().Scroller.YPos, 30);
  struct Case {
    std::string jump;
    int wantRow;
    std::string firstRow;
    int firstY;
  };
  // The order of the cases matters: the first jump leaves the view at 0, which puts row 60 out of
  // view for the second. Text is drawn at its place on the whole screen, not in the view, so row
  // 31 is expected at y = 30 * 16 = 480 even when it is the top row shown.
  for (const Case& c : std::vector<Case>{{"\x1b[H", 0, "row 1", 0}, {"\x1b[60;1H", 30, "row 31", 480}}) {
    SCOPED_TRACE(c.jump);
    V().AllPainted();  // as after the poll that showed the rows
    Host.Clear();
    Feed(c.jump);
    EXPECT_EQ(View().Scroller.YPos, c.wantRow);
    // Outside a poll the scroll paints at once: all 30 rows of the new view, not the cursor's alone.
    const auto drawn = Host.CallsStartingWith("CHNTEXTOUT");
    ASSERT_GE(drawn.size(), 30u);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(),
                        "CHNTEXTOUT(0," + std::to_string(c.firstY) + "," + std::to_string(c.firstRow.size()) +
                            ") \"" + c.firstRow + "\""),
              drawn.end());
  }
}

TEST_F(CaretTest, SizeSetsTheVerticalRangeFromTheWholeLinesThatFit) {
  struct Case {
    int height;
    int range;
  };
  // The range is 60 less the whole lines that fit, and not below 0: 250 / 16 gives 15 lines and a
  // range of 45, while 959 is one pixel short of 60 lines and leaves 1.
  for (const auto& c : std::vector<Case>{{250, 45}, {320, 40}, {959, 1}, {960, 0}, {2000, 0}}) {
    SCOPED_TRACE(c.height);
    Window.reset();
    Host = THookedHost{};
    Comm.Log = &Host.Calls;
    Run(480);
    Host.ClientRect.Bottom = c.height;
    Host.Send(WM_SIZE, SIZE_RESTORED, MakeLong(640, static_cast<uint16_t>(c.height)));
    EXPECT_EQ(Host.CallsStartingWith("SetScrollRange(1,"),
              std::vector<std::string>{"SetScrollRange(1,0," + std::to_string(c.range) + ")"});
    EXPECT_EQ(View().ClientRect.Bottom, c.height);
    // The page is worked out from the height plus one, so it can differ from the range's line
    // count: at 959 the range counts 59 lines, but the page is 960 / 16 - 1 = 59, as for 60 lines.
    EXPECT_EQ(View().Scroller.YPage, (c.height + 1) / 16 - 1);
    for (int r = 0; r < 60; ++r) ASSERT_TRUE(Window->View().RowPaintDue(r));
    // With the view unable to scroll down, the line-down request does nothing.
    if (c.range == 0) {
      Host.Send(WM_VSCROLL, SB_LINEDOWN);
      EXPECT_EQ(View().Scroller.YPos, 0);
    }
  }
}

TEST_F(CaretTest, SizeWithFocusFollowsTheCursorAndRemakesTheCaret) {
  Run(960);
  L().CurRow = 60;
  Host.Clear();
  Host.ClientRect.Bottom = 320;
  Host.Send(WM_SIZE, SIZE_RESTORED, MakeLong(640, 320));
  // 320 pixels hold 20 lines, so row 60 is last in view at YPos 60 - 20 = 40.
  EXPECT_EQ(View().Scroller.YPos, 40);
  ASSERT_GE(Host.Count("DestroyCaret"), 1);
  ASSERT_FALSE(Host.CallsStartingWith("SetCaretPos").empty());
  // Only the last placing counts, since the caret may be moved more than once on the way. It is
  // the underline's place: (60 - 40) * 16 = 320.
  EXPECT_EQ(Host.CallsStartingWith("SetCaretPos").back(), "SetCaretPos(0,320)");
  // Shrinking the range pulls the view back inside it.
  Host.ClientRect.Bottom = 800;
  Host.Send(WM_SIZE, SIZE_RESTORED, MakeLong(640, 800));
  // 800 pixels hold 50 lines, which leaves a range of 10, so the old position of 40 is no longer
  // allowed.
  EXPECT_EQ(View().Scroller.YPos, 10);
}

// Before the loop runs, focus is only recorded in HasFocus, and losing it destroys nothing because
// no caret was made.
TEST_F(CaretTest, FocusMakesTheCaretOnlyOnceTheLoopRuns) {
  Make();
  Host.Send(WM_SETFOCUS);
  EXPECT_TRUE(View().HasFocus);
  EXPECT_EQ(Host.Count("CreateCaret"), 0);
  Host.Send(WM_KILLFOCUS);
  EXPECT_FALSE(View().HasFocus);
  EXPECT_EQ(Host.Count("DestroyCaret"), 0);
  View().LoopRunning = true;
  // Rows are marked drawn first, so that row 33 being due afterwards is the work of the focus
  // message.
  L().MarkAllDrawn();
  Host.Send(WM_SETFOCUS);
  EXPECT_EQ(Host.Count("CreateCaret"), 1);
  EXPECT_TRUE(Window->View().RowPaintDue(33)) << "focus marks every line undrawn";
  Host.Send(WM_KILLFOCUS);
  EXPECT_EQ(Host.Count("DestroyCaret"), 1);
}

TEST_F(CaretTest, ScrollBarRequests) {
  struct Case {
    unsigned msg;
    int request;
    int thumb;
    int wantX, wantY;
  };
  // Each case starts at 0,0. A thumb position past the end is held to the range, 99 becoming 30,
  // and requests that carry no position ignore the thumb value, as SB_ENDSCROLL does with 3.
  const std::vector<Case> cases = {
      {WM_VSCROLL, SB_LINEDOWN, 0, 0, 1},     {WM_VSCROLL, SB_LINEUP, 0, 0, 0},
      {WM_VSCROLL, SB_PAGEDOWN, 0, 0, 29},    {WM_VSCROLL, SB_THUMBPOSITION, 7, 0, 7},
      {WM_VSCROLL, SB_THUMBTRACK, 99, 0, 30}, {WM_VSCROLL, SB_ENDSCROLL, 3, 0, 0},
      {WM_HSCROLL, SB_LINERIGHT, 0, 1, 0},    {WM_HSCROLL, SB_PAGERIGHT, 0, 79, 0},
      {WM_HSCROLL, SB_THUMBTRACK, 12, 12, 0}, {WM_HSCROLL, SB_TOP, 12, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.msg << " " << c.request);
    Window.reset();
    Host = THookedHost{};
    Comm.Log = &Host.Calls;
    Run(480);  // V = 30: range 30, page 29
    // The request travels in the first parameter and the thumb position in the low word of the
    // second.
    Host.Send(c.msg, static_cast<uint32_t>(c.request), MakeLong(static_cast<uint16_t>(c.thumb), 0));
    EXPECT_EQ(View().Scroller.XPos, c.wantX);
    EXPECT_EQ(View().Scroller.YPos, c.wantY);
  }
}

TEST_F(CaretTest, LineDownDrawsTheNewBottomLineAtOnce) {
  Run(480);
  // Row 31 is the first one below a view of 30 rows, so one line down uncovers exactly this text.
  SetText(31, "bottom");
  Host.Send(WM_VSCROLL, SB_LINEDOWN);
  auto calls = Host.Calls;
  auto scroll = std::find(calls.begin(), calls.end(), "ScrollWindow(0,-16)");
  ASSERT_NE(scroll, calls.end());
  // The search starts at the scroll call, so text drawn before the scroll would not satisfy it.
  EXPECT_NE(std::find(scroll, calls.end(), "CHNTEXTOUT(0,480,6) \"bottom\""), calls.end());
  EXPECT_EQ(Host.CallsStartingWith("SetScrollPos(1,"), std::vector<std::string>{"SetScrollPos(1,1)"});
}

TEST_F(CaretTest, ColumnRightDrawsTheUncoveredColumnAtOnceAfterAPoll) {
  Run(480);
  SetText(1, std::string(80, 'w'));
  // Nothing is due after this, so the drawing found below must come from the scroll itself and not
  // from rows left over.
  V().AllPainted();  // as after a poll that received text
  Host.Send(WM_HSCROLL, SB_LINERIGHT);
  auto calls = Host.Calls;
  auto scroll = std::find(calls.begin(), calls.end(), "ScrollWindow(-8,0)");
  ASSERT_NE(scroll, calls.end());
  // The row is expected whole, from x 0 with all 80 characters, although the scroll uncovers a
  // single column.
  EXPECT_NE(std::find(scroll, calls.end(), "CHNTEXTOUT(0,0,80) \"" + std::string(80, 'w') + "\""),
            calls.end());
  EXPECT_TRUE(Window->View().RowPaintDue(0)) << "and every line is drawn again at the next paint";
  EXPECT_EQ(Host.Count("CreateCaret"), 0) << "scrolling does not move the caret";
}

}  // namespace
}  // namespace tavlin::testing

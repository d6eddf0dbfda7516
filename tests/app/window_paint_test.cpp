// The paint step, line and span drawing, and Redraw Screen, with a cell of 8 by 16 pixels.
#include <set>

#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

// Each test puts text, spans and Drawn flags straight into the line buffer, runs one paint and
// compares the drawing calls the host recorded as strings. A line is drawn only while its Drawn is
// 0, and the paint leaves the flag as it was, so a test chooses its lines by setting the flags
// first.
class PaintTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Run();
  }
  // Paints once through the platform's path and returns the drawing calls.
  std::vector<std::string> PaintCalls() {
    Host.Clear();
    Host.InvalidateRect(nullptr, false);
    Host.UpdateWindow();
    std::vector<std::string> out;
    // Only text and inversion calls are kept, in their order; the font, origin and caret calls
    // stay in Host.Calls, where some tests look for them after the paint.
    for (const auto& c : Host.Calls)
      if (c.rfind("CHNTEXTOUT", 0) == 0 || c.rfind("TextOut", 0) == 0 || c.rfind("InvertRect", 0) == 0)
        out.push_back(c);
    return out;
  }
  // The row counts from 1 and the columns from 0; end is the first column past the span, and -1
  // leaves the span open.
  void AddSpan(int row, int16_t start, int16_t end) { L().At(row - 1).Spans.push_back({start, end}); }
};

TEST_F(PaintTest, OnlyUndrawnLinesAreDrawnAtTheirRow) {
  SetText(1, "abc");
  SetText(3, "xyz");
  // Row 1 has text too but is still marked drawn, so it gives no call.
  L().At(2).Drawn = 0;
  EXPECT_EQ(PaintCalls(), (std::vector<std::string>{"CHNTEXTOUT(0,32,3) \"xyz\"",
                                                    "TextOut(24,32,77) \"" + std::string(77, ' ') + "\""}));
  // Painting changes no flag, so the same paint draws the same again.
  EXPECT_EQ(L().At(2).Drawn, 0);
  L().MarkAllDrawn();
  EXPECT_TRUE(PaintCalls().empty());
}

TEST_F(PaintTest, LineLengthsDecideTheBlanks) {
  struct Case {
    std::string text;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {"abc", {"CHNTEXTOUT(0,0,3) \"abc\"", "TextOut(24,0,77) \"" + std::string(77, ' ') + "\""}},
      {std::string(80, 'q'), {"CHNTEXTOUT(0,0,80) \"" + std::string(80, 'q') + "\""}},
      {std::string(79, 'q'),
       {"CHNTEXTOUT(0,0,79) \"" + std::string(79, 'q') + "\"", "TextOut(632,0,1) \" \""}},
      // An empty undrawn line is drawn as 80 blanks, so text erased at column 0 goes away.
      {"", {"TextOut(0,0,80) \"" + std::string(80, ' ') + "\""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.size());
    SetText(1, c.text);
    L().MarkAllDrawn();
    L().At(0).Drawn = 0;
    EXPECT_EQ(PaintCalls(), c.calls);
  }
}

TEST_F(PaintTest, ThePaintSelectsTheFontFromFontInfoAndPutsBackTheOldOne) {
  L().MarkAllDrawn();
  PaintCalls();
  std::vector<std::string> fontCalls;
  for (const auto& c : Host.Calls)
    if (c.find("Font") != std::string::npos || c.find("Object") != std::string::npos) fontCalls.push_back(c);
  // The old font, 1, must be selected again before 100 is deleted, since a GDI font must not be
  // deleted while a device context still has it selected.
  EXPECT_EQ(fontCalls, (std::vector<std::string>{"CreateFontIndirect(12,8)", "SelectObject(100)",
                                                 "SelectObject(1)", "DeleteObject(100)"}));
}

TEST_F(PaintTest, HzRunsAreDecodedOnACopyInTheMode) {
  SetText(1, "A~{0!~}B");
  L().At(0).Drawn = 0;
  auto calls = PaintCalls();
  ASSERT_FALSE(calls.empty());
  // The pair 0! is 30 21 in hex and gets its high bits set, which gives B0 A1. With HZ off each
  // delimiter shows as two blanks, so the text keeps its 8 columns.
  EXPECT_EQ(calls[0], "CHNTEXTOUT(0,0,8) \"A  \\xB0\\xA1  B\"");
  Input().HzOff = false;
  calls = PaintCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "CHNTEXTOUT(0,0,8) \"A~{\\xB0\\xA1~}B\"");
  // The buffer keeps what was received.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(L().At(0).Text().data())), "A~{0!~}B");
}

TEST_F(PaintTest, TheCountIsTheLengthBeforeDecoding) {
  Modes.HzDelimiters.DisplayEnd = {0, 0};
  SetText(1, "~{0!~}ab");
  L().At(0).Drawn = 0;
  const auto calls = PaintCalls();
  ASSERT_FALSE(calls.empty());
  // The closing delimiter becomes two zero bytes here, so a length measured after decoding would
  // stop at 4; the count of 8 keeps the ab on the screen.
  EXPECT_EQ(calls[0], "CHNTEXTOUT(0,0,8) \"  \\xB0\\xA1\\x00\\x00ab\"");
}

// Which columns end up inverted when each InvertRect flips its columns.
std::set<int> InvertedColumns(const std::vector<std::string>& calls) {
  std::set<int> cols;
  for (const auto& c : calls) {
    int l, t, r, b;
    if (std::sscanf(c.c_str(), "InvertRect(%d,%d,%d,%d)", &l, &t, &r, &b) != 4) continue;
    EXPECT_EQ(b - t, 16) << "a span covers the full line height";
    for (int x = l; x < r; x += 8) {
      // A column hit a second time leaves the set again, as a second inversion restores its
      // pixels: spans 2 to 6 and 4 to 8 leave 2, 3, 6 and 7.
      if (!cols.erase(x / 8)) cols.insert(x / 8);
    }
  }
  return cols;
}

TEST_F(PaintTest, SpansInvertTheirColumnsAndOverlapsCancel) {
  struct Case {
    std::vector<std::pair<int16_t, int16_t>> spans;
    std::set<int> inverted;
    int rects;
  };
  const std::vector<Case> cases = {
      {{{5, 9}}, {5, 6, 7, 8}, 1},
      {{{5, -1}}, {}, 0},                   // open: not shown
      {{{2, 6}, {4, 8}}, {2, 3, 6, 7}, 2},  // the overlap shows normal
      {{{1, 3}, {5, -1}, {6, 7}}, {1, 2, 6}, 2},
      {{{9, 4}}, {}, 0},  // closed left of its start: nothing
      {{{3, 3}}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inverted.size());
    SetText(1, "0123456789");
    L().At(0).Spans.clear();
    for (auto [s, e] : c.spans) AddSpan(1, s, e);
    L().MarkAllDrawn();
    L().At(0).Drawn = 0;
    const auto calls = PaintCalls();
    EXPECT_EQ(InvertedColumns(calls), c.inverted);
    // The number of calls is checked apart from the columns, because two rectangles that cancel
    // would also leave an empty set.
    int rects = 0;
    for (const auto& call : calls) rects += call.rfind("InvertRect", 0) == 0;
    EXPECT_EQ(rects, c.rects);
  }
}

TEST_F(PaintTest, SpansAreInvertedLastToFirstAfterTheText) {
  SetText(2, "abcdefghij");
  AddSpan(2, 1, 2);
  AddSpan(2, 4, 6);
  L().At(1).Drawn = 0;
  const auto calls = PaintCalls();
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[2], "InvertRect(32,16,48,32)");
  EXPECT_EQ(calls[3], "InvertRect(8,16,16,32)");
}

TEST_F(PaintTest, TheOriginFollowsTheScrollPosition) {
  View().Scroller.XPos = 5;
  View().Scroller.YPos = 10;
  PaintCalls();
  EXPECT_EQ(Host.Count("SetWindowOrg(40,160)"), 1);
}

TEST_F(PaintTest, RedrawScreenErasesDrawsEveryLineAndMarksThemDrawn) {
  for (int r = 1; r <= 60; ++r) SetText(r, "line");
  Command(CM_REDRAW);
  ASSERT_FALSE(Host.Calls.empty());
  EXPECT_EQ(Host.Calls.front(), "InvalidateRect(1)");
  EXPECT_EQ(Host.Count("CHNTEXTOUT"), 60);
  EXPECT_EQ(Host.Count("CreateCaret") + Host.Count("DestroyCaret"), 0);
  // The paint itself sets no flag, so the command has to mark the lines after it has drawn them.
  for (int r = 0; r < 60; ++r) EXPECT_EQ(L().At(r).Drawn, 1);
}

}  // namespace
}  // namespace tavlin::testing

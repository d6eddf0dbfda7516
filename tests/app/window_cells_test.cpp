// The view over the ANSI emulation's cells on the recording window layer: runs of one style drawn
// at once, wide characters in two cells, the caret on the cursor cell (placed but not shown when
// the host hid the cursor), sizes from the terminal, and the screen that fits the window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/term_view.h"
#include "core/cell_terminal.h"
#include "core/host_encoding.h"
#include "platform/testing/recording_window_host.h"
#include "tests/app/window_fixture.h"

namespace tavlin {
namespace {

class WindowCellsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host.Created = true;
    Host.ClientRect = {0, 0, 640, 384};  // 80 x 24 cells of 8 by 16
    View.ClientRect = Host.ClientRect;
    View.SetupFont();
    View.Attach(&Terminal);
    Host.Clear();
  }
  void Receive(std::string_view bytes) {
    Terminal.Receive(reinterpret_cast<const Byte*>(bytes.data()), bytes.size());
  }
  // The DrawCells calls a paint of the rows due makes.
  std::vector<std::string> Painted() {
    Host.Clear();
    TRecordingDeviceContext dc(Host.Calls, Host.Fonts);
    View.PaintStep(dc);
    View.PaintTaken();
    return Host.CallsStartingWith("DrawCells");
  }

  TRecordingWindowHost Host;
  TTermModes Modes;
  bool HzOff = true;
  TSelection Selection{[](int) { return std::vector<TDisplayCell>(); }};
  TTermView View{Host, Modes, HzOff, Selection};
  std::unique_ptr<THostDecoder> Decoder = MakeHostDecoder(THostEncoding::Utf8);
  TCellTerminal Terminal{*Decoder, View, 80, 24};
};

TEST_F(WindowCellsTest, ARowIsDrawnInRunsOfOneStyleAndWidth) {
  Painted();
  Receive("\x1b[31mred\x1b[0m and \x1b[1;44mbold\x1b[0m\xe4\xb8\xad\xe6\x96\x87!");
  const std::string blanks(80 - 17, ' ');
  const std::vector<std::string> want = {
      "DrawCells(0,0,1) CD0000/FFFFFF 0 \"red\"",
      "DrawCells(24,0,1) 000000/FFFFFF 0 \" and \"",
      "DrawCells(64,0,1) 000000/0000EE 1 \"bold\"",
      "DrawCells(96,0,2) 000000/FFFFFF 0 \"中文\"",
      "DrawCells(128,0,1) 000000/FFFFFF 0 \"!" + blanks + "\"",
  };
  EXPECT_EQ(Painted(), want) << "only the changed row, in five runs";
}

TEST_F(WindowCellsTest, EveryCellOfAWideRowIsCoveredOnce) {
  // Wide characters across the row, a narrow one between; the last column left blank when the next
  // wide character does not fit there and wraps.
  std::string text = "a";
  for (int i = 0; i < 40; ++i) text += "\xe9\xab\x94";  // 體
  Painted();
  Receive(text);
  std::string wide;
  for (int i = 0; i < 39; ++i) wide += "\xe9\xab\x94";
  const std::vector<std::string> want = {
      "DrawCells(0,0,1) 000000/FFFFFF 0 \"a\"",
      "DrawCells(8,0,2) 000000/FFFFFF 0 \"" + wide + "\"",
      "DrawCells(632,0,1) 000000/FFFFFF 0 \" \"",
      "DrawCells(0,16,2) 000000/FFFFFF 0 \"\xe9\xab\x94\"",
      "DrawCells(16,16,1) 000000/FFFFFF 0 \"" + std::string(78, ' ') + "\"",
  };
  EXPECT_EQ(Painted(), want);
}

TEST_F(WindowCellsTest, InvisibleTextAndControlsAreBlanksInTheirColours) {
  Painted();
  Receive("\x1b[8;32mhidden\x1b[0m");
  const std::vector<std::string> rows = Painted();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "DrawCells(0,0,1) FFFFFF/FFFFFF 0 \"      \"");
}

TEST_F(WindowCellsTest, TheCaretSitsOnTheCursorCellAndAHiddenCursorShowsNone) {
  View.HasFocus = View.LoopRunning = true;
  Receive("\xe4\xb8\xad\x1b[3;5H");  // 中, then row 3 column 5
  View.ShowTermCaret();
  EXPECT_TRUE(Host.CaretShown);
  EXPECT_EQ(Host.CaretX, 4 * 8);
  EXPECT_EQ(Host.CaretY, 3 * 16) << "the Off HZ caret: an underline below the cell";
  Receive("\x1b[?25l");
  View.HideTermCaret();
  View.ShowTermCaret();
  EXPECT_TRUE(Host.CaretExists) << "placed, for the input method's pre-edit";
  EXPECT_FALSE(Host.CaretShown);
  EXPECT_EQ(Host.CaretX, 4 * 8);
  Receive("\x1b[?25h");
  View.ShowTermCaret();
  EXPECT_TRUE(Host.CaretShown);
}

TEST_F(WindowCellsTest, TheScreenFollowsTheWindowAndItsRowsArePaintedAtTheirNewSize) {
  struct TCase {
    TRect Client;
    int Cols, Rows;
  };
  const TCase cases[] = {
      {{0, 0, 640, 384}, 80, 24},
      {{0, 0, 1000, 500}, 125, 31},
      {{0, 0, 7, 15}, 1, 1},
      {{0, 0, 100000, 17}, 1000, 1},
  };
  for (const TCase& c : cases) {
    View.ClientRect = c.Client;
    EXPECT_EQ(View.CellsThatFit(), std::make_pair(c.Cols, c.Rows));
  }
  Receive("top\x1b[24;1Hbottom");
  Painted();
  Terminal.Emulation().Resize(100, 40);
  View.TerminalResized();
  const std::vector<std::string> rows = Painted();
  ASSERT_EQ(rows.size(), 40u) << "every row, the new ones too";
  EXPECT_EQ(rows[0], "DrawCells(0,0,1) 000000/FFFFFF 0 \"top" + std::string(97, ' ') + "\"");
  EXPECT_EQ(rows[39].substr(0, 20), "DrawCells(0,624,1) 0");
  // Smaller, and told late: the paint still draws only rows that exist.
  Terminal.Emulation().Resize(20, 5);
  EXPECT_EQ(Painted().size(), 5u);
}

TEST_F(WindowCellsTest, TheScrollersRangeIsWhatTheScreenHasBeyondTheWindow) {
  View.ClientRect = {0, 0, 320, 160};  // 40 x 10 cells of the 80 x 24 screen
  View.TerminalResized();
  EXPECT_EQ(View.Scroller.XRange, 40);
  EXPECT_EQ(View.Scroller.YRange, 14);
  View.ClientRect = {0, 0, 640, 384};
  View.TerminalResized();
  EXPECT_EQ(View.Scroller.XRange, 0);
  EXPECT_EQ(View.Scroller.YRange, 0);
}

// The whole window with Com1 in the ANSI emulation: made at the screen's size, and the screen made
// the window's size when it changes.
class AnsiWindowSizeTest : public testing::WindowTest {
 protected:
  void Start(TEmulation emulation, THostEncoding encoding = THostEncoding::Utf8) {
    Ports.Terminals[0] = {encoding, emulation, {100, 30}, false};
    Host.ClientRect = TRect{0, 0, 800, 480};
    TTermWindowDeps deps{Host, Comm, Clock, Box, Bell, Settings};
    deps.Ports = &Ports;
    Window = std::make_unique<TTermWindow>(deps, Modes, TermCaption);
    Host.Create();
  }
  void Resize(int width, int height, uint32_t how = SIZE_RESTORED) {
    Host.ClientRect = TRect{0, 0, width, height};
    Host.Send(WM_SIZE, how, MakeLong(static_cast<uint16_t>(width), static_cast<uint16_t>(height)));
  }
  std::pair<int, int> Size() const {
    const ITerminal* term = Window->View().Attached();
    return {term->Cols(), term->Rows()};
  }
  TPortMap Ports;
};

TEST_F(AnsiWindowSizeTest, TheWindowIsMadeAtTheScreensSizeAndTheScreenFollowsIt) {
  Start(TEmulation::Ansi);
  EXPECT_EQ(Host.InitialCells, std::make_pair(100, 30));
  EXPECT_EQ(Size(), std::make_pair(100, 30));
  Resize(800, 480);  // the window as made: 100 x 30 cells of 8 by 16
  EXPECT_EQ(Size(), std::make_pair(100, 30));
  Resize(1000, 500);
  EXPECT_EQ(Size(), std::make_pair(125, 31));
  ASSERT_FALSE(Comm.TerminalCalls.empty());
  EXPECT_EQ(std::make_pair(Comm.TerminalCalls.back().Cols, Comm.TerminalCalls.back().Rows),
            std::make_pair(125, 31))
      << "the far end told";
  Resize(0, 0, SIZE_MINIMIZED);
  EXPECT_EQ(Size(), std::make_pair(125, 31)) << "a minimized window leaves the screen as it was";
  Resize(20, 20);
  EXPECT_EQ(Size(), std::make_pair(2, 1));
  // The paint after a resize draws the rows the screen has now, all of them.
  Host.Clear();
  Resize(320, 64);
  Host.InvalidateRect(nullptr, false);
  Host.UpdateWindow();
  EXPECT_EQ(Host.Count("DrawCells"), 4);
}

TEST_F(AnsiWindowSizeTest, AnAnsiScreenSwitchedToWhileTheWindowIsUpTakesItsSize) {
  Start(TEmulation::Tavlin, THostEncoding::Gb2312);
  Resize(1000, 500);
  Window->View().LoopRunning = true;
  Ports.Terminals[0] = {THostEncoding::Gbk, TEmulation::Ansi, {80, 24}, false};
  Window->FollowPortTerminal();
  EXPECT_EQ(Size(), std::make_pair(125, 31));
}

TEST_F(AnsiWindowSizeTest, TodaysScreenKeepsItsSixtyByEighty) {
  Start(TEmulation::Tavlin, THostEncoding::Gb2312);
  EXPECT_EQ(Host.InitialCells, std::make_pair(0, 0)) << "the window layer's own size";
  Resize(1000, 500);
  EXPECT_EQ(Size(), std::make_pair(80, 60));
}

}  // namespace
}  // namespace tavlin

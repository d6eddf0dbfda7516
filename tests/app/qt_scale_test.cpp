// The window on a screen scaled by QT_SCALE_FACTOR, as on a HiDPI desktop: the image holds device
// pixels and the text in it is drawn at them, while the cells, scrolling and the caret of the
// window's logic stay in logical pixels. Built once per scale (TAVLIN_TEST_SCALE), each build's
// suite named for it (TAVLIN_SCALE_SUITE).
#include <QScrollBar>
#include <cmath>

#include "platform/qt/qt_fonts.h"
#include "tests/app/qt_fixture.h"

namespace tavlin::testing {
namespace {

// Before the test program's QApplication exists.
const bool ScaleSet = qputenv("QT_SCALE_FACTOR", TAVLIN_TEST_SCALE);
const double Scale = std::atof(TAVLIN_TEST_SCALE);

class QtScaleTest : public QtWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ScaleSet);
    QtWindowTest::SetUp();
    Host->FrameWindow()->resize(720, 420);
    Settle();
    Cache.Background = Host->Background();
    Cache.Text = DrawerCache().Text;
    Cache.SetRatio(Scale);
  }
  TChineseTextDrawer& ScaledDrawer() { return Cache.For(View().FontInfo); }
  int DW() const { return TCellScale::DeviceSize(W0(), Scale); }
  int DH() const { return TCellScale::DeviceSize(H0(), Scale); }
  // Device pixels of cells [col, col + n) of the view's row.
  QImage DeviceCells(int row, int col, int n = 1) const {
    return Screen().copy(col * DW(), row * DH(), n * DW(), DH());
  }
  // What the view shows, in device pixels.
  QImage Shown() const { return Host->View()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

  TQtDrawerCache Cache;
};

// Named for its scale, so that each build's cases have names of their own.
using TAVLIN_SCALE_SUITE = QtScaleTest;

TEST_F(TAVLIN_SCALE_SUITE, TheImageHoldsDevicePixelsWhileTheWindowCountsLogicalCells) {
  ASSERT_EQ(Host->View()->devicePixelRatioF(), Scale);
  EXPECT_EQ(Host->DeviceRatio(), Scale);
  const QSize view = Host->View()->size();
  EXPECT_EQ(Screen().size(), QSize(static_cast<int>(std::ceil(view.width() * Scale - 1e-6)),
                                   static_cast<int>(std::ceil(view.height() * Scale - 1e-6))));
  // The cell is the font's at every scale, and the client area and the view's range are logical.
  EXPECT_EQ(W0(), TerminalFont().Width);
  EXPECT_EQ(H0(), TerminalFont().Height + 4);
  EXPECT_EQ(View().ClientRect, (TRect{0, 0, view.width(), view.height()}));
  EXPECT_EQ(Host->Bar(SB_VERT)->maximum(), 60 - view.height() / H0());
}

TEST_F(TAVLIN_SCALE_SUITE, TextIsDrawnAtDevicePixelsAndShownOneToOne) {
  Receive("ab ~{VP-O~}\r\nM");
  TChineseTextDrawer& d = ScaledDrawer();
  const QImage* zhong = d.Pair(0xD6, 0xD0);
  ASSERT_TRUE(zhong);
  EXPECT_EQ(DeviceCells(0, 0), d.Single('a'));
  EXPECT_EQ(DeviceCells(0, 5, 2), *zhong);
  EXPECT_EQ(DeviceCells(0, 7), d.Replacement());
  EXPECT_EQ(DeviceCells(1, 0), d.Single('M'));
  // Not the glyphs of an unscaled screen enlarged: sharp as the rest of the desktop.
  const double whole = std::floor(Scale);
  if (whole == Scale && Scale > 1) {
    EXPECT_GT(MixedBlocks(*zhong, static_cast<int>(Scale), Host->Background()), 0.3);
    EXPECT_GT(MixedBlocks(d.Single('M'), static_cast<int>(Scale), Host->Background()), 0.3);
  }
  // The desktop gets the image's pixels one to one.
  const QImage shown = Shown();
  ASSERT_EQ(shown.size(), Screen().size());
  EXPECT_EQ(shown.copy(0, 0, 10 * DW(), 2 * DH()), Screen().copy(0, 0, 10 * DW(), 2 * DH()));
}

TEST_F(TAVLIN_SCALE_SUITE, TheCaretIsPlacedInLogicalCellsAndDrawnOnTheirDevicePixels) {
  Host->View()->setFocus();
  Host->Deliver(WM_SETFOCUS);
  Receive("abc");
  ASSERT_TRUE(Host->CaretVisible());
  EXPECT_EQ(Host->CaretRect(), QRect(3 * W0(), H0(), W0(), 2));
  const QRect device = Host->DeviceRect(Host->CaretRect());
  EXPECT_EQ(device.topLeft(), QPoint(3 * DW(), DH()));
  EXPECT_EQ(device.width(), DW());
  const QImage shown = Shown();
  EXPECT_EQ(shown.copy(device), Inverted(Screen().copy(device)));
  EXPECT_EQ(shown.copy(0, 0, 3 * DW(), DH()), Screen().copy(0, 0, 3 * DW(), DH()));
}

TEST_F(TAVLIN_SCALE_SUITE, ScrollingMovesWholeDeviceCellsAndLeavesWhatARedrawWould) {
  std::string rows;
  for (int i = 1; i <= 90; ++i) rows += "row " + std::to_string(i) + " ~{2bJT~}\x1b[7m!\x1b[m\r\n";
  for (const std::string& bytes : {rows, std::string("\x1b[H"), std::string("\x1b[60;1H")}) {
    SCOPED_TRACE(bytes.substr(0, 6));
    Receive(bytes);
    const QImage afterPoll = Screen().copy();
    Host->Deliver(WM_COMMAND, CM_REDRAW);
    EXPECT_EQ(afterPoll, Screen());
  }
  // A line down on the bar: the pixels move by one device cell, the new bottom row drawn at once.
  const QImage before = Screen().copy();
  Host->Bar(SB_VERT)->triggerAction(QAbstractSlider::SliderSingleStepSub);
  const int rows2 = Screen().height() / DH() - 1;
  EXPECT_EQ(Screen().copy(0, DH(), Screen().width(), rows2 * DH()),
            before.copy(0, 0, Screen().width(), rows2 * DH()));
  const QImage afterScroll = Screen().copy();
  Host->Deliver(WM_COMMAND, CM_REDRAW);
  EXPECT_EQ(afterScroll.copy(0, 0, Screen().width(), (rows2 + 1) * DH()),
            Screen().copy(0, 0, Screen().width(), (rows2 + 1) * DH()));
}

}  // namespace
}  // namespace tavlin::testing

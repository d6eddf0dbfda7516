// The cells of Unicode text on the Qt layer's device context, offscreen: colours, wide characters
// in two cells, line characters drawn as joined lines, a box for what no font has, the strokes,
// and each glyph rendered once whatever its colours.
#include <gtest/gtest.h>

#include <QImage>
#include <QInputMethodEvent>

#include "platform/qt/qt_device_context.h"
#include "platform/qt/qt_fonts.h"
#include "tests/app/qt_fixture.h"

namespace tavlin::testing {
namespace {

// Draws text into an image, or sends host bytes to a whole window, and judges the result by the
// pixels. The first fixture paints a small grey grid through a device context made for one call;
// its contexts share one drawer cache, so a test can also count the glyphs rendered across calls.
// The second builds the application with an in-memory port set to UTF-8 and the ANSI emulation.
// There, bytes pass through the port and one poll before the framebuffer is read.
constexpr uint32_t Red = 0xCD0000, Blue = 0x0000EE, White = 0xFFFFFF, Black = 0x000000;

// Pixels of an image of a colour.
int Count(const QImage& img, uint32_t rgb) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += (img.pixel(x, y) & 0xFFFFFFu) == rgb;
  return n;
}

class QtCellTextTest : public ::testing::Test {
 protected:
  // The application must exist before any font is measured. The grid is 10 columns by 3 rows, and
  // its grey is none of the colours the tests draw with, so a cell still wholly 0x808080 was not
  // touched.
  void SetUp() override {
    TestApp();
    W = TerminalFont().Width;
    H = TerminalFont().Height + 4;
    Image = QImage(10 * W, 3 * H, QImage::Format_RGB32);
    Image.fill(QColor(0x80, 0x80, 0x80));
  }
  // The width is the number of cells each character takes, not the length of the text: 2 for
  // Chinese characters.
  void Draw(int col, int row, std::u32string_view text, TCellStyle style, int width = 1) {
    TQtDeviceContext dc(Image, QRegion(Image.rect()), Drawers);
    dc.DrawCells(col * W, row * H, text, style, width);
  }
  QImage CellsAt(int col, int row, int n = 1) const { return Image.copy(col * W, row * H, n * W, H); }
  static bool RowIs(const QImage& img, int y, uint32_t rgb) {
    for (int x = 0; x < img.width(); ++x)
      if ((img.pixel(x, y) & 0xFFFFFFu) != rgb) return false;
    return true;
  }
  static bool ColumnIs(const QImage& img, int x, uint32_t rgb) {
    for (int y = 0; y < img.height(); ++y)
      if ((img.pixel(x, y) & 0xFFFFFFu) != rgb) return false;
    return true;
  }
  // A column counts as inked when at least one of its pixels differs from the background, so
  // smoothed edges count too.
  static int InkedColumns(const QImage& img, uint32_t bg) {
    int n = 0;
    for (int x = 0; x < img.width(); ++x) n += !ColumnIs(img, x, bg);
    return n;
  }

  TQtDrawerCache Drawers;
  QImage Image;
  int W = 8, H = 16;
};

TEST_F(QtCellTextTest, TextIsDrawnInItsColoursAndCellsAroundAreLeft) {
  Draw(1, 0, U"A b", {Red, Blue, 0});
  const QImage a = CellsAt(1, 0);
  // More than half is asked for because the glyph covers part of its cell; only the blank can be
  // compared exactly.
  EXPECT_GT(Count(a, Blue), a.width() * a.height() / 2) << "the background";
  EXPECT_GT(Count(a, Red), 0) << "the glyph's ink";
  EXPECT_EQ(Count(CellsAt(2, 0), Blue), W * H) << "a blank is all background";
  EXPECT_LT(Count(CellsAt(3, 0), Blue), W * H) << "ink of the b";
  EXPECT_EQ(Count(CellsAt(0, 0), 0x808080), W * H);
  EXPECT_EQ(Count(CellsAt(4, 0), 0x808080), W * H);
}

TEST_F(QtCellTextTest, AWideCharacterFillsItsTwoCells) {
  for (const char32_t ch : {U'中', U'體', U'堃'}) {
    SCOPED_TRACE(static_cast<int>(ch));
    // Cleared on each round, or the last character's pixels would count for this one.
    Image.fill(QColor(0x80, 0x80, 0x80));
    Draw(0, 0, std::u32string(1, ch) + U"\u6587", {Black, White, 0}, 2);
    const QImage first = CellsAt(0, 0, 2);
    EXPECT_GT(InkedColumns(first.copy(0, 0, W, H), White), W / 3) << "ink in its left cell";
    EXPECT_GT(InkedColumns(first.copy(W, 0, W, H), White), W / 3) << "and in its right one";
    // The two cells hold 2 * W * H pixels. Had the second character started at cell 1, it would
    // cover only cell 2 of these, at most W * H, and the check would fail. Blended edge pixels are
    // in neither count.
    EXPECT_GT(Count(CellsAt(2, 0, 2), Black) + Count(CellsAt(2, 0, 2), White), W * H)
        << "the next one at cell 2";
    EXPECT_EQ(Count(CellsAt(4, 0), 0x808080), W * H);
  }
}

TEST_F(QtCellTextTest, LineCharactersAreLinesThatJoinAcrossCells) {
  // ┌──┐ over │  │: the horizontal line runs unbroken through all four cells, the vertical ones
  // from the top edge of the row below to its bottom edge.
  Draw(0, 0, U"┌──┐", {Black, White, 0});
  Draw(0, 1, U"│", {Black, White, 0});
  const QImage top = CellsAt(0, 0, 4);
  int through = -1;
  // The strip starts just right of the first corner's centre and ends short of the last one's,
  // since a corner has ink only on its inner side. With W = 8 it covers x = 5 to 26, between
  // centres at 4 and 28.
  for (int y = 0; y < H; ++y)
    if (Count(top.copy(W / 2 + 1, y, 3 * W - 2, 1), Black) == 3 * W - 2) through = y;
  EXPECT_GE(through, 0) << "one pixel row of ink from the first corner to the last";
  const QImage bar = CellsAt(0, 1);
  int column = -1;
  for (int x = 0; x < W; ++x)
    if (ColumnIs(bar, x, Black)) column = x;
  EXPECT_GE(column, 0) << "a column of ink the cell's height";
  EXPECT_TRUE(ColumnIs(top.copy(column, through, 1, H - through), 0, Black))
      << "the corner goes down the same column";
  // The search kept the lowest full row, so a line two pixels thick would fail here as well: its
  // upper row would lie in this area.
  EXPECT_EQ(Count(top.copy(0, 0, W, through), Black), 0) << "nothing above a corner that opens downwards";

  // An arm is 0 where there is none, 1 for a light line and 2 for a heavy one, so the light cross
  // adds up to 4.
  TQtCellGlyphs::TArms arms;
  ASSERT_TRUE(TQtCellGlyphs::BoxArms(U'┼', arms));
  EXPECT_EQ(arms.Left + arms.Right + arms.Up + arms.Down, 4);
  ASSERT_TRUE(TQtCellGlyphs::BoxArms(U'┻', arms));
  EXPECT_EQ((std::array<int, 4>{arms.Left, arms.Right, arms.Up, arms.Down}),
            (std::array<int, 4>{2, 2, 2, 0}));
  ASSERT_TRUE(TQtCellGlyphs::BoxArms(U'┍', arms));
  EXPECT_EQ((std::array<int, 4>{arms.Left, arms.Right, arms.Up, arms.Down}),
            (std::array<int, 4>{0, 2, 0, 1}));
  EXPECT_FALSE(TQtCellGlyphs::BoxArms(U'═', arms)) << "double lines come from the font";
  EXPECT_FALSE(TQtCellGlyphs::BoxArms(U'A', arms));
}

TEST_F(QtCellTextTest, ACharacterNoFontHasIsABox) {
  // A private use code point, to which Unicode gives no character.
  Draw(0, 0, U"\U0010FFFD", {Black, White, 0});
  const QImage box = CellsAt(0, 0);
  // A hollow box: ink on its edges, none at its middle.
  EXPECT_GT(Count(box, Black), 2 * (H - 8));
  EXPECT_NE(box.pixel(W / 2, H / 2) & 0xFFFFFFu, Black);
}

TEST_F(QtCellTextTest, UnderlineAndStrikeAreLinesAcrossTheCells) {
  // Blanks have no ink of their own, so a row that is black all the way across can only be the
  // stroke. A gap between the two cells would leave no such row.
  Draw(0, 0, U"  ", {Black, White, StrokeUnderline}, 1);
  Draw(0, 1, U"  ", {Black, White, StrokeStrike}, 1);
  Draw(0, 2, U"  ", {Black, White, 0}, 1);
  const auto rowsOfInk = [&](const QImage& img) {
    std::vector<int> rows;
    for (int y = 0; y < img.height(); ++y)
      if (RowIs(img, y, Black)) rows.push_back(y);
    return rows;
  };
  const std::vector<int> under = rowsOfInk(CellsAt(0, 0, 2)), strike = rowsOfInk(CellsAt(0, 1, 2));
  ASSERT_FALSE(under.empty()) << "underlined blanks still show the line";
  ASSERT_FALSE(strike.empty());
  EXPECT_GT(under.front(), strike.back()) << "the underline below the strike";
  EXPECT_GT(under.front(), H / 2);
  EXPECT_EQ(Count(CellsAt(0, 2, 2), White), 2 * W * H);
}

TEST_F(QtCellTextTest, EachGlyphIsRenderedOnceInWhateverColours) {
  // This must be the same entry that Draw uses, held by reference, for its count to follow the
  // drawing below.
  TQtCellGlyphs& glyphs = Drawers.CellsFor(TerminalFont());
  Draw(0, 0, U"abab", {Black, White, 0});
  EXPECT_EQ(glyphs.Rendered, 2);
  Draw(0, 1, U"ba", {Black, White, 0});
  EXPECT_EQ(glyphs.Rendered, 2);
  Draw(0, 2, U"ab", {Red, White, 0});
  EXPECT_EQ(glyphs.Rendered, 2) << "another colour, the same glyphs";
  // Bold needs its own a and b, which takes the count from 2 to 4.
  Draw(4, 2, U"ab", {Black, White, StrokeBold | StrokeUnderline});
  EXPECT_EQ(glyphs.Rendered, 4) << "another face";
  EXPECT_NE(CellsAt(0, 2), CellsAt(0, 0));
  EXPECT_NE(CellsAt(4, 2), CellsAt(0, 0));
}

TEST_F(QtCellTextTest, TheCommonChineseCharactersAreTakenAheadOnlyWhereCellsAreDrawn) {
  // A cache whose cells of Unicode text were never drawn (an HZ session) takes none.
  while (Drawers.WarmUp(TerminalFont(), 1000)) {
  }
  EXPECT_FALSE(Drawers.TakeNewCells());
  Draw(0, 0, U"a", {Black, White, 0});
  EXPECT_TRUE(Drawers.TakeNewCells()) << "the window layer is told: its idle moments have more to do";
  TQtCellGlyphs& glyphs = Drawers.CellsFor(TerminalFont());
  // Read after the "a" is drawn, so that the difference holds only what the warm-up renders.
  const int before = glyphs.Rendered;
  while (Drawers.WarmUp(TerminalFont(), 1000)) {
  }
  EXPECT_EQ(glyphs.Rendered - before, 3755);
  Draw(0, 1, U"中文", {Red, Blue, 0}, 2);
  EXPECT_EQ(glyphs.Rendered - before, 3755) << "drawn from what was taken, in any colours";
}

// The whole window with Com1 in the ANSI emulation, offscreen.
class QtAnsiWindowTest : public ::testing::Test {
 protected:
  // The port's terminal, 40 columns by 12 rows, is set before the application starts, since the
  // window takes its size from it.
  void SetUp() override {
    TestApp();
    Ports.Terminals[0] = {THostEncoding::Utf8, TEmulation::Ansi, {40, 12}, false};
    Host = std::make_unique<TQtWindowHost>(Loop);
    TTermWindowDeps deps{*Host, Comm, Clock, Box, Bell, Settings};
    deps.Ports = &Ports;
    App = std::make_unique<TTermApp>("Comm", deps, Loop);
    App->InitInstance();
    Settle();
    App->MainWindow->View().LoopRunning = true;
  }
  // The application goes first because its window was given a reference to the host.
  void TearDown() override {
    App.reset();
    Host.reset();
    Settle();
  }
  // Several passes, so that events posted while others are handled get their turn too.
  void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  void Receive(std::string_view bytes) {
    Comm.Receive(bytes);
    App->MainWindow->PollComm();
    // Asking for the framebuffer brings in a repaint that the poll may have left for the next
    // frame.
    Host->Framebuffer();
  }
  int W0() const { return App->MainWindow->View().CharWidth; }
  int H0() const { return App->MainWindow->View().CharHeight; }
  QImage Cells(int row, int col, int n = 1) const {
    return Host->Framebuffer().copy(col * W0(), row * H0(), n * W0(), H0());
  }

  TempDir Dir;
  TPortMap Ports;
  TQtEventLoop Loop;
  TInMemoryComm Comm;
  TFakeClock Clock;
  TScriptedBox Box;
  TCountingBell Bell;
  TTermSettings Settings;
  std::unique_ptr<TQtWindowHost> Host;
  std::unique_ptr<TTermApp> App;
};

TEST_F(QtAnsiWindowTest, TheViewIsTheScreensSizeAndPaintsItsCells) {
  EXPECT_EQ(Host->View()->width(), 40 * W0());
  // Whole rows only: the division drops pixel rows left over below the last one.
  EXPECT_EQ(Host->View()->height() / H0(), 12);
  Receive("\x1b[41m  \x1b[0m\xe4\xb8\xad");  // two red blanks, then 中
  QImage red(2 * W0(), H0(), QImage::Format_RGB32);
  red.fill(QColor(0xCD, 0, 0));
  // Images compare equal only in the same format, hence the conversion. The red must fill the full
  // height of both cells, with no gap between them.
  EXPECT_EQ(Cells(0, 0, 2).convertToFormat(QImage::Format_RGB32), red);
  EXPECT_LT(Count(Cells(0, 2), Host->Background().rgb() & 0xFFFFFFu), W0() * H0()) << "ink in 中's left cell";
  EXPECT_LT(Count(Cells(0, 3), Host->Background().rgb() & 0xFFFFFFu), W0() * H0()) << "and in its right one";
}

TEST_F(QtAnsiWindowTest, WithTheCursorHiddenThereIsNoCaretButThePreeditSitsAtTheCursorCell) {
  Host->View()->setFocus();
  // Focus comes first, so that a missing caret can only be due to the hidden cursor.
  Host->Deliver(WM_SETFOCUS);
  Receive("ab\xe4\xb8\xad\x1b[?25l");
  EXPECT_FALSE(Host->CaretVisible());
  // Two letters and one wide character: 1 + 1 + 2 = 4 columns.
  EXPECT_EQ(Host->CursorCell(), QRect(4 * W0(), 0, W0(), H0()));
  QList<QInputMethodEvent::Attribute> attributes;
  // Puts the cursor after the fifth letter of "zhong", so the input rectangle below is at column 4
  // + 5 = 9.
  attributes.append({QInputMethodEvent::Cursor, 5, 1});
  QInputMethodEvent e("zhong", attributes);
  QApplication::sendEvent(Host->View(), &e);
  ASSERT_TRUE(Host->Composition().Active());
  EXPECT_EQ(Host->CompositionArea().topLeft(), QPoint(4 * W0(), 0));
  EXPECT_EQ(Host->InputCursorRect(), QRect(9 * W0(), 0, W0(), H0())) << "the input method's window after it";
  // Nothing has been committed, so showing the cursor alone brings the caret back.
  Receive("\x1b[?25h");
  EXPECT_TRUE(Host->CaretVisible());
}

}  // namespace
}  // namespace tavlin::testing

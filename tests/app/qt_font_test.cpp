// The terminal font on the Qt layer, offscreen under the machine's fonts: the face is taken by its
// own name from the list (or the one asked for), never a substitute; the cell is its metrics; and a
// new font on a living window keeps the view's columns and rows.
#include <QFontMetrics>
#include <QScreen>

#include "platform/qt/qt_fonts.h"
#include "tests/app/qt_fixture.h"

namespace tavlin::testing {
namespace {

class QtFontTest : public QtWindowTest {
 protected:
  // The font is the program's: the next test finds the default one again.
  void TearDown() override {
    QtWindowTest::TearDown();
    ChooseTerminalFont({});
  }
};

TEST_F(QtFontTest, TheFaceAskedForByItsOwnNameElseTheFirstOfTheList) {
  struct TCase {
    std::string Family;
    int Size;
    std::string Face;  // taken
    int Pixels;
  };
  const std::vector<TCase> cases = {
      {"", 0, "Liberation Mono", FixedFontPixelSize},
      {"DejaVu Sans Mono", 16, "DejaVu Sans Mono", 16},
      {"dejavu sans mono", 16, "DejaVu Sans Mono", 16},
      {"Courier", 14, "Liberation Mono", 14},  // a name fontconfig would only substitute for
      {"No Such Face", 14, "Liberation Mono", 14},
      {"DejaVu Sans", 14, "Liberation Mono", 14},  // not fixed-pitch
      {"", 200, "Liberation Mono", LargestPixelSize},
      {"", 2, "Liberation Mono", SmallestPixelSize},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Family + " " + std::to_string(c.Size));
    const TLogFont& log = ChooseTerminalFont({c.Family, c.Size});
    EXPECT_EQ(log.FaceName, c.Face);
    EXPECT_EQ(log.PixelSize, c.Pixels);
    EXPECT_TRUE(log.FixedPitch);
    EXPECT_EQ(TerminalFont(), log);
    // The cell from the face's own metrics, at the size asked for.
    const QFont font = FontFromLog(log);
    EXPECT_EQ(font.family().toStdString(), c.Face);
    EXPECT_EQ(font.pixelSize(), c.Pixels);
    const QFontMetrics m(font);
    EXPECT_EQ(log.Height, m.ascent() + m.descent());
    EXPECT_EQ(log.Width, m.horizontalAdvance(QLatin1Char('M')));
    EXPECT_EQ(m.horizontalAdvance(QLatin1Char('i')), log.Width);
  }
  EXPECT_EQ(ChineseFont().family().toStdString(), "WenQuanYi Zen Hei");
}

// Chinese characters two cells wide, and no taller than the row less its two spare pixel rows.
TEST_F(QtFontTest, ChineseGlyphsFillTwoCellsOrTheRow) {
  EXPECT_EQ(ChinesePixelSize(8, 20), 16);
  EXPECT_EQ(ChinesePixelSize(10, 23), 20);
  EXPECT_EQ(ChinesePixelSize(12, 20), 18);
  EXPECT_EQ(ChinesePixelSize(2, 5), 6);
}

TEST_F(QtFontTest, ANewFontOnTheWindowKeepsItsColumnsAndRowsAndDrawsInTheNewCell) {
  Host->Show();
  Settle();
  const int w0 = W0(), h0 = H0();
  const QSize view = Host->View()->size();
  const int columns = view.width() / w0, rows = view.height() / h0;
  ASSERT_GT(rows, 0);
  W().CmFontSize(+1);
  Settle();
  const TLogFont& now = TerminalFont();
  EXPECT_EQ(now.PixelSize, FixedFontPixelSize + 2);
  EXPECT_EQ(W0(), now.Width);
  EXPECT_EQ(H0(), now.Height + 4);
  EXPECT_GT(W0(), w0);
  EXPECT_EQ(Host->View()->width(), columns * W0());
  EXPECT_EQ(Host->View()->height() / H0(), rows);
  EXPECT_EQ(Host->View()->height() % H0(), view.height() % h0);
  // Text is drawn in the new cells: "A" at the top left, blank beside it.
  Receive("A");
  EXPECT_FALSE(AllBackground(Cells(0, 0), Host->Background()));
  EXPECT_TRUE(AllBackground(Cells(0, 2), Host->Background()));
  EXPECT_EQ(Host->CaretRect().width(), W0());
  // The largest size: the window stays within the screen.
  for (int i = 0; i < 40; ++i) W().CmFontSize(+1);
  Settle();
  EXPECT_EQ(TerminalFont().PixelSize, LargestPixelSize);
  const QSize screen = Host->FrameWindow()->screen()->availableSize();
  EXPECT_LE(Host->FrameWindow()->width(), screen.width());
  EXPECT_LE(Host->FrameWindow()->height(), screen.height());
  EXPECT_LT(Host->View()->width(), 80 * W0());
}

}  // namespace
}  // namespace tavlin::testing

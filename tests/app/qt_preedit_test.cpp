// What an input method composes, on Qt offscreen: the pre-edit shown over the cells at the caret,
// underlined and with the input method's cursor, never in the screen's image or buffer and never
// sent; and committed characters that GB2312 lacks left out with the bell.
#include <QInputMethodEvent>
#include <QKeyEvent>

#include "tests/app/qt_fixture.h"

namespace tavlin::testing {
namespace {

class QtPreeditTest : public QtWindowTest {
 protected:
  void SetUp() override {
    QtWindowTest::SetUp();
    Host->View()->setFocus();
    Host->Deliver(WM_SETFOCUS);
  }
  // The input method's event: the pre-edit as it now stands, its cursor at `cursor` (UTF-16 units)
  // or hidden, and what it commits.
  void Compose(const QString& text, int cursor = -1, const QString& commit = {}) {
    QList<QInputMethodEvent::Attribute> attributes;
    attributes.append({QInputMethodEvent::Cursor, cursor < 0 ? 0 : cursor, cursor < 0 ? 0 : 1});
    QInputMethodEvent e(text, attributes);
    if (!commit.isEmpty()) e.setCommitString(commit);
    QApplication::sendEvent(Host->View(), &e);
  }
  // What the desktop is shown: the image with the caret and the pre-edit over it.
  QImage Shown() const { return Host->View()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QImage ShownCells(int row, int col, int n = 1) const {
    return Shown().copy(col * W0(), row * H0(), n * W0(), H0());
  }
  QColor Ink() const { return QApplication::palette().color(QPalette::Text); }
  // A pixel row of an image is all of one colour.
  static bool RowIs(const QImage& img, int y, QColor c) {
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) != c.rgb()) return false;
    return true;
  }
  static bool ColumnIs(const QImage& img, int x, QColor c) {
    for (int y = 0; y < img.height(); ++y)
      if (img.pixel(x, y) != c.rgb()) return false;
    return true;
  }
  // The glyph rows of a cell (above the underline's rows).
  QImage GlyphRows(const QImage& cells) const { return cells.copy(0, 0, cells.width(), H0() - 2); }
};

TEST_F(QtPreeditTest, ThePreeditCoversTheCellsFromTheCaretUnderlinedWithItsCursor) {
  Receive("0123456789\r");  // the cursor back at column 0, text beneath it
  const QImage before = Screen().copy();
  const auto row0 = V().Lines->At(0).Text();
  for (const int mode : {CM_OFFHZ, CM_HZON}) {
    SCOPED_TRACE(mode);
    Host->Deliver(WM_COMMAND, static_cast<uint32_t>(mode));
    Comm.Written.clear();
    EXPECT_EQ(Host->CursorCell(), QRect(0, 0, W0(), H0())) << "the caret marks the same cell in either shape";
    Compose("zhong", 2);
    ASSERT_TRUE(Host->Composition().Active());
    const QImage cells = ShownCells(0, 0, 6);
    // The letters as the screen draws letters, on the background that covers the digits beneath.
    for (int i = 0; i < 5; ++i) {
      QImage glyph = GlyphRows(cells.copy(i * W0(), 0, W0(), H0()));
      const QImage expected = GlyphRows(Drawer().Single(static_cast<Byte>("zhong"[i])));
      if (i == 2) {  // the input method's cursor stands at the left edge of the third letter
        EXPECT_TRUE(ColumnIs(glyph, 0, Ink()));
        continue;
      }
      EXPECT_EQ(glyph, expected) << "letter " << i;
    }
    // Underlined across the five letters, and not beyond.
    EXPECT_TRUE(RowIs(cells.copy(0, 0, 5 * W0(), H0()), H0() - 2, Ink()));
    EXPECT_EQ(cells.copy(5 * W0(), 0, W0(), H0()), before.copy(5 * W0(), 0, W0(), H0()))
        << "the sixth cell shows its digit";
    // None of it is in the image, the buffer or on the line.
    EXPECT_EQ(Screen(), before);
    EXPECT_EQ(V().Lines->At(0).Text(), row0);
    EXPECT_EQ(Comm.Written, "");
    // Cancelled (Escape in the input method): the cells show as they were.
    Compose({});
    EXPECT_FALSE(Host->Composition().Active());
    // (the bar caret of the HZ modes is back over the first two pixel columns).
    EXPECT_EQ(Shown().copy(2, 0, 10 * W0() - 2, H0()), before.copy(2, 0, 10 * W0() - 2, H0()));
  }
}

TEST_F(QtPreeditTest, ACommitSendsTheTextAndTakesThePreeditAway) {
  Receive("abcdef\r");
  const QImage before = Screen().copy(0, 0, 8 * W0(), H0());
  Compose("zhong wen", 9);
  ASSERT_NE(ShownCells(0, 0, 8), before);
  Compose({}, -1, QString::fromUtf8("中文"));
  EXPECT_EQ(Comm.Written, "\xd6\xd0\xce\xc4");
  EXPECT_FALSE(Host->Composition().Active());
  EXPECT_EQ(ShownCells(0, 0, 8), before);
}

TEST_F(QtPreeditTest, WideCharactersTakeTwoCellsAndAHiddenCursorIsNotDrawn) {
  struct Case {
    QString text;
    int cursor;
    int cells, cursorCell;
  };
  const std::vector<Case> cases = {
      {QString::fromUtf8("中a"), -1, 3, -1},
      {QString::fromUtf8("中a"), 1, 3, 2},   // after the wide character
      {QString::fromUtf8("a😢b"), 3, 4, 3},   // UTF-16 units: the emoji is two
      {QString::fromUtf8("ni好"), 3, 4, 4},  // at the end: past the last cell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    Compose(c.text, c.cursor);
    EXPECT_EQ(Host->Composition().Cells(), c.cells);
    EXPECT_EQ(Host->Composition().CursorCell(), c.cursorCell);
    const QRect area = Host->CompositionArea();
    EXPECT_EQ(area.width(), (c.cells + (c.cursorCell == c.cells ? 1 : 0)) * W0());
  }
  Compose(QString::fromUtf8("中a"));
  const QImage pair = Drawer().Pair(0xD6, 0xD0)->copy();
  EXPECT_EQ(GlyphRows(ShownCells(0, 0, 2)), GlyphRows(pair))
      << "中 as the screen draws it, and no cursor on it";
  EXPECT_EQ(GlyphRows(ShownCells(0, 2)), GlyphRows(Drawer().Single('a')));
}

TEST_F(QtPreeditTest, ItFollowsTheCaretAndIsClippedToTheView) {
  Host->FrameWindow()->resize(40 * W0(), 12 * H0());
  Settle();
  const int viewCols = Host->View()->width() / W0();
  ASSERT_LT(viewCols, 40);
  // Near the right edge of the view: what shows is the part inside it, up to the edge.
  Receive("\x1b[1;" + std::to_string(viewCols - 2) + "H");
  Compose("zhongwen", 0);
  EXPECT_EQ(Host->CompositionArea().topLeft(), QPoint((viewCols - 3) * W0(), 0));
  EXPECT_GT(Host->CompositionArea().right(), Host->View()->width());
  const QImage clipped = Shown();
  EXPECT_EQ(GlyphRows(clipped.copy((viewCols - 2) * W0(), 0, W0(), H0())), GlyphRows(Drawer().Single('h')));
  EXPECT_EQ(GlyphRows(clipped.copy((viewCols - 1) * W0(), 0, W0(), H0())), GlyphRows(Drawer().Single('o')));
  // The host's text moves the cursor: the pre-edit goes with it, and its old cells show the image.
  Receive("\x1b[2;1H");
  EXPECT_EQ(Host->CompositionArea().topLeft(), QPoint(0, H0()));
  const QImage shown = Shown();
  EXPECT_EQ(shown.copy(0, 0, shown.width(), H0()), Screen().copy(0, 0, shown.width(), H0()));
  EXPECT_EQ(GlyphRows(shown.copy(W0(), H0(), W0(), H0())), GlyphRows(Drawer().Single('h')));
  // The input method's window goes under the cell of its cursor.
  Compose("zhongwen", 3);
  EXPECT_EQ(Host->View()->inputMethodQuery(Qt::ImCursorRectangle).toRect(),
            QRect(3 * W0(), H0(), W0(), H0()));
}

TEST_F(QtPreeditTest, LosingTheFocusEndsTheComposition) {
  Compose("zhong", 5);
  ASSERT_TRUE(Host->Composition().Active());
  QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(Host->View(), &out);
  EXPECT_FALSE(Host->Composition().Active());
  EXPECT_EQ(Comm.Written, "");
}

TEST_F(QtPreeditTest, CharactersWithoutAGb2312FormAreLeftOutWithOneBellACommit) {
  struct Case {
    const char* commit;
    std::string offHz, hzOn;
    int beeps;
  };
  const std::vector<Case> cases = {
      {"中文", "\xd6\xd0\xce\xc4", "VPND", 0},
      {"焜", "", "", 1},
      {"中😢文", "\xd6\xd0\xce\xc4", "VPND", 1},  // the others still go, in order
      {"焜😢", "", "", 1},
      {"a€b", "ab", "#a#b", 1},
  };
  for (const int mode : {CM_OFFHZ, CM_HZON}) {
    Host->Deliver(WM_COMMAND, static_cast<uint32_t>(mode));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.commit) + (mode == CM_HZON ? " HZ on" : " Off HZ"));
      Comm.Written.clear();
      Bell.Beeps = 0;
      Compose({}, -1, QString::fromUtf8(c.commit));
      EXPECT_EQ(Comm.Written, mode == CM_HZON ? c.hzOn : c.offHz);
      EXPECT_EQ(Bell.Beeps, c.beeps);
    }
  }
  // A keyboard layout's character that GB2312 lacks, too.
  Bell.Beeps = 0;
  QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8("€"));
  QApplication::sendEvent(Host->View(), &key);
  EXPECT_EQ(Bell.Beeps, 1);
}

}  // namespace
}  // namespace tavlin::testing

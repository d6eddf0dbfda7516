// Selection, Copy and Paste on the Qt layer, offscreen: mouse events select and the cells show
// inverted, the keys of Copy and Paste reach their commands while Ctrl with a letter still types
// its control code, and QClipboard carries the text both ways.
#include <QClipboard>
#include <QMouseEvent>

#include "tests/app/qt_fixture.h"

namespace tavlin::testing {
namespace {

class QtClipboardTest : public QtWindowTest {
 protected:
  QPoint CellPoint(int col, int row) const { return QPoint(col * W0() + 1, row * H0() + H0() / 2); }
  void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint at) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), QPointF(Host->View()->mapToGlobal(at)),
                  button == Qt::NoButton ? Qt::LeftButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(Host->View(), &e);
  }
  void Drag(QPoint from, QPoint to) {
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, from);
    Mouse(QEvent::MouseMove, Qt::LeftButton, to);
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, to);
  }
  std::string Press(int key, Qt::KeyboardModifiers mods, const QString& text = {}) {
    Comm.Written.clear();
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(Host->View(), &e);
    return Comm.Written;
  }
  static std::string Board(QClipboard::Mode mode = QClipboard::Clipboard) {
    return QGuiApplication::clipboard()->text(mode).toStdString();
  }
};

TEST_F(QtClipboardTest, ADragShowsItsCellsInvertedAndCopyPutsThemOnTheClipboard) {
  Receive("ab ~{VPND~} cd");
  const QImage plain = Cells(0, 0, 14);
  Drag(CellPoint(0, 0), CellPoint(9, 0));
  Host->Framebuffer();
  // 中文 and the delimiters in front of them inverted, whole; the rest as it was.
  EXPECT_EQ(Cells(0, 0, 9), Inverted(plain.copy(0, 0, 9 * W0(), H0())));
  EXPECT_EQ(Cells(0, 9, 5), plain.copy(9 * W0(), 0, 5 * W0(), H0()));
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(Press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "\x03"), "");
  EXPECT_EQ(Board(), "ab 中文");
  QGuiApplication::clipboard()->clear();
  EXPECT_EQ(Press(Qt::Key_Insert, Qt::ControlModifier), "");
  EXPECT_EQ(Board(), "ab 中文");
  if (QGuiApplication::clipboard()->supportsSelection()) {
    EXPECT_EQ(Board(QClipboard::Selection), "ab 中文");
  }
  // The host writes over the line: plain again.
  Receive("\rX");
  EXPECT_FALSE(W().HasSelection());
  EXPECT_EQ(Cells(0, 1, 13), plain.copy(W0(), 0, 13 * W0(), H0()));
}

TEST_F(QtClipboardTest, ASelectionTheScreenScrollsAwayLeavesNoInvertedCellsBehind) {
  Receive("\x1b[58;1Hthree\r\nfrom the\r\nbottom");
  const int bottom = Host->View()->height() / H0() - 1;  // the view's row of screen row 60
  Drag(CellPoint(0, bottom - 1), CellPoint(6, bottom));
  ASSERT_EQ(W().SelectedText(), "from the\nbottom");
  Receive("\r\nnew line");  // the screen moves up one row
  EXPECT_FALSE(W().HasSelection());
  const QImage after = Screen().copy();
  Host->Deliver(WM_COMMAND, CM_REDRAW);
  EXPECT_TRUE(after == Screen()) << "the pixels differ from a redraw of the screen";
}

TEST_F(QtClipboardTest, PasteKeysSendTheClipboardAndCtrlLettersStillSendTheirCodes) {
  QGuiApplication::clipboard()->setText(QString::fromUtf8("x 中\n"));
  EXPECT_EQ(Press(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier, "\x16"), "x \xd6\xd0\r");
  EXPECT_EQ(Press(Qt::Key_Insert, Qt::ShiftModifier), "x \xd6\xd0\r");
  Host->Deliver(WM_COMMAND, CM_HZON);
  EXPECT_EQ(Press(Qt::Key_Insert, Qt::ShiftModifier), "x ~{VP~}\r");
  // Ctrl with a letter, and with Alt, and Insert alone, are what they were.
  EXPECT_EQ(Press(Qt::Key_C, Qt::ControlModifier, "\x03"), "\x03");
  EXPECT_EQ(Press(Qt::Key_V, Qt::ControlModifier, "\x16"), "\x16");
  EXPECT_EQ(Press(Qt::Key_Insert, Qt::NoModifier), "");
  EXPECT_EQ(Press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, "\x03"), "");
}

TEST_F(QtClipboardTest, DoubleAndTripleClicksSelectAWordAndALineAndTheMiddleButtonPastesIt) {
  Receive("one ~{VPND~} three");
  Mouse(QEvent::MouseButtonPress, Qt::LeftButton, CellPoint(6, 0));
  Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, CellPoint(6, 0));
  Mouse(QEvent::MouseButtonDblClick, Qt::LeftButton, CellPoint(6, 0));
  Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, CellPoint(6, 0));
  EXPECT_EQ(W().SelectedText(), "中文");
  Mouse(QEvent::MouseButtonPress, Qt::LeftButton, CellPoint(6, 0));  // the third click: the line
  Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, CellPoint(6, 0));
  EXPECT_EQ(W().SelectedText(), "one 中文 three");
  // The offscreen platform has no PRIMARY selection; the end-to-end tests have X's.
  if (!QGuiApplication::clipboard()->supportsSelection()) return;
  EXPECT_EQ(Board(QClipboard::Selection), "one 中文 three");
  Comm.Written.clear();
  Mouse(QEvent::MouseButtonPress, Qt::MiddleButton, CellPoint(0, 5));
  EXPECT_EQ(Comm.Written, "one \xd6\xd0\xce\xc4 three");
}

}  // namespace
}  // namespace tavlin::testing

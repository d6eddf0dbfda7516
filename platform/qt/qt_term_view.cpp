#include "platform/qt/qt_term_view.h"

#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cstdlib>

#include "platform/qt/qt_fonts.h"
#include "platform/qt/qt_window_host.h"

namespace tavlin {

// --- the client area -------------------------------------------------------------------------

namespace {
// The pixel rows below the last row of cells where that row's Off HZ caret, an underline, is drawn.
constexpr int UnderlineCaretRoom = 2;
}  // namespace

TQtTermView::TQtTermView(TQtWindowHost& host) : Host(host) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_InputMethodEnabled);
  setFocusPolicy(Qt::StrongFocus);
}

QSize TQtTermView::sizeHint() const {
  const TLogFont& font = TerminalFont();
  return QSize(Host.InitialColumns * font.Width, Host.InitialRows * (font.Height + 4) + UnderlineCaretRoom);
}

QVariant TQtTermView::inputMethodQuery(Qt::InputMethodQuery query) const {
  // The input method's window goes next to the caret.
  if (query == Qt::ImCursorRectangle) return QVariant(Host.InputCursorRect());
  if (query == Qt::ImEnabled) return true;
  return QWidget::inputMethodQuery(query);
}

QPaintEngine* TQtTermView::paintEngine() const {
  return Host.PaintsOnScreen() ? nullptr : QWidget::paintEngine();
}

void TQtTermView::paintEvent(QPaintEvent* e) {
  if (Host.PaintsOnScreen()) {
    Host.ViewExposed(e->region());
    return;
  }
  QPainter p(this);
  Host.ViewPainted(p, e->region());
}

void TQtTermView::resizeEvent(QResizeEvent* e) { Host.ViewResized(e->size()); }

void TQtTermView::focusInEvent(QFocusEvent* e) {
  // A menu or a popup taking the keyboard for a moment does not take the focus from the window.
  if (e->reason() == Qt::PopupFocusReason) return;
  Host.Deliver(WM_SETFOCUS);
}

void TQtTermView::focusOutEvent(QFocusEvent* e) {
  if (e->reason() == Qt::PopupFocusReason) return;
  // What was being composed goes with the focus; the input method starts afresh on return.
  Host.Composed({}, 0, false);
  Host.Deliver(WM_KILLFOCUS);
}

void TQtTermView::keyPressEvent(QKeyEvent* e) { Host.KeyPressed(e); }

void TQtTermView::inputMethodEvent(QInputMethodEvent* e) {
  if (!e->commitString().isEmpty()) Host.Committed(e->commitString());
  // Every event carries the whole pre-edit as it now stands; none once committed or cancelled.
  int cursor = 0;
  bool cursorShown = false;
  for (const QInputMethodEvent::Attribute& a : e->attributes()) {
    if (a.type != QInputMethodEvent::Cursor) continue;
    cursor = a.start;
    cursorShown = a.length != 0;
  }
  Host.Composed(e->preeditString(), cursor, cursorShown);
  e->accept();
}

void TQtTermView::mousePressEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  if (e->button() == Qt::RightButton) Host.Pointer(WM_RBUTTONDOWN, at);
  if (e->button() == Qt::MiddleButton) Host.Pointer(WM_MBUTTONDOWN, at);
  if (e->button() == Qt::LeftButton) Host.LeftPressed(at, false);
  setFocus(Qt::MouseFocusReason);
}

void TQtTermView::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton)
    Host.LeftPressed(e->position().toPoint(), true);
  else
    mousePressEvent(e);  // a quick second press of another button is a press like the first
}

void TQtTermView::mouseMoveEvent(QMouseEvent* e) {
  // Without mouse tracking Qt reports moves only while a button is held: the drags.
  if (e->buttons() & Qt::LeftButton) Host.Pointer(WM_MOUSEMOVE, e->position().toPoint());
}

void TQtTermView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Host.Pointer(WM_LBUTTONUP, e->position().toPoint());
}

void TQtTermView::wheelEvent(QWheelEvent* e) {
  // The wheel scrolls the view by lines, as clicks on the bar's arrows would.
  const int notches = e->angleDelta().y() / 120;
  for (int i = 0; i < std::abs(notches) * 3; ++i)
    Host.Deliver(WM_VSCROLL, notches > 0 ? SB_LINEUP : SB_LINEDOWN);
  e->accept();
}

void TQtTermFrame::closeEvent(QCloseEvent* e) {
  // The window closes only if the terminal's close query says so.
  e->ignore();
  Host.CloseRequested();
}

}  // namespace tavlin

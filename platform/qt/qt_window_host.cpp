#include "platform/qt/qt_window_host.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyleHints>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/qt/qt_fonts.h"
#include "platform/qt/qt_keys.h"
#include "platform/resources.h"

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

void TQtTermView::paintEvent(QPaintEvent* e) {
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

// --- the host ----------------------------------------------------------------------------------

TQtWindowHost::TQtWindowHost(IEventLoop& loop) : Loop(loop) {
  Drawers.Background = QApplication::palette().color(QPalette::Base);
  Drawers.Text = QApplication::palette().color(QPalette::Text);
  UseRatio(1);
  if (auto* dispatcher = QAbstractEventDispatcher::instance())
    Idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { WarmUpSlice(); });
  QObject::connect(&BlinkTimer, &QTimer::timeout, [this] { Blink(); });
  PresentTimer.setSingleShot(true);
  PresentTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&PresentTimer, &QTimer::timeout, [this] { PresentNow(); });
}

TQtWindowHost::~TQtWindowHost() {
  QObject::disconnect(Idle);
  Client = nullptr;
  delete Frame.data();
}

void TQtWindowHost::SetCaption(std::string_view caption) {
  CaptionText = QString::fromUtf8(caption.data(), static_cast<int>(caption.size()));
  if (Frame) Frame->setWindowTitle(CaptionText);
}

void TQtWindowHost::SetMenu(const TMenu& menu) {
  Menu = menu;
  if (Frame) BuildMenu();
}

void TQtWindowHost::ModifyMenu(int command, std::string_view text) {
  if (!SetMenuItemText(Menu, command, text) || !Frame) return;
  const QString shown = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
  for (QAction* action : Frame->menuBar()->findChildren<QAction*>())
    if (action->property("command").toInt() == command) action->setText(shown);
}

void TQtWindowHost::SetClassIcon(std::string_view iconName) {
  const std::string_view picture = LoadIcon(iconName);
  QPixmap pixmap;
  if (pixmap.loadFromData(reinterpret_cast<const uchar*>(picture.data()), static_cast<uint>(picture.size())))
    QApplication::setWindowIcon(QIcon(pixmap));
}

void TQtWindowHost::BuildMenu() {
  QMenuBar* bar = Frame->menuBar();
  bar->clear();
  QMenuBar* right = nullptr;
  for (const TMenuItem& popup : Menu.Popups) {
    QMenuBar* target = bar;
    if (popup.RightJustify) {
      // Qt puts a help menu at the right only in some styles; a corner bar does it in all.
      if (!right) {
        right = new QMenuBar(bar);
        right->setObjectName(QStringLiteral("RightMenuBar"));
        bar->setCornerWidget(right, Qt::TopRightCorner);
      }
      target = right;
    }
    QMenu* menu = target->addMenu(QString::fromStdString(popup.Text));
    for (const TMenuItem& item : popup.Items) {
      if (item.Separator) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QString::fromStdString(item.Text));
      const int command = item.Command;
      action->setProperty("command", command);
      QObject::connect(action, &QAction::triggered,
                       [this, command] { Deliver(WM_COMMAND, static_cast<uint32_t>(command)); });
    }
  }
}

void TQtWindowHost::Create() {
  Frame = new TQtTermFrame(*this);
  Frame->setWindowTitle(CaptionText);
  auto* central = new QWidget(Frame);
  auto* grid = new QGridLayout(central);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  ViewWidget = new TQtTermView(*this);
  VBar = new QScrollBar(Qt::Vertical);
  HBar = new QScrollBar(Qt::Horizontal);
  for (QScrollBar* b : {HBar, VBar}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setRange(0, 0);
  }
  grid->addWidget(ViewWidget, 0, 0);
  grid->addWidget(VBar, 0, 1);
  grid->addWidget(HBar, 1, 0);
  Frame->setCentralWidget(central);
  QObject::connect(HBar, &QScrollBar::actionTriggered, [this](int a) { BarAction(SB_HORZ, a); });
  QObject::connect(VBar, &QScrollBar::actionTriggered, [this](int a) { BarAction(SB_VERT, a); });
  QObject::connect(HBar, &QScrollBar::sliderReleased, [this] { BarReleased(SB_HORZ); });
  QObject::connect(VBar, &QScrollBar::sliderReleased, [this] { BarReleased(SB_VERT); });
  BuildMenu();
  if (StatusBar) Frame->setStatusBar(StatusBar);
  Frame->adjustSize();
  if (Frame->layout()) Frame->layout()->activate();
  UseRatio(ViewWidget->devicePixelRatioF());
  Image = QImage(DeviceSize(ViewWidget->size()), QImage::Format_RGB32);
  Image.fill(Drawers.Background);
  Deliver(WM_CREATE);
  CreateDelivered = true;
}

void TQtWindowHost::Show() {
  if (!Frame) return;
  Frame->show();
  Frame->activateWindow();
  ViewWidget->setFocus(Qt::ActiveWindowFocusReason);
}

void TQtWindowHost::DestroyWindow() {
  if (!Frame) return;
  BlinkTimer.stop();
  CaretExists = CaretShown = false;
  TQtTermFrame* frame = Frame;
  Frame = nullptr;
  ViewWidget = nullptr;
  HBar = VBar = nullptr;
  frame->hide();
  frame->deleteLater();
  Loop.PostQuitMessage(0);
}

void TQtWindowHost::CloseRequested() { Deliver(WM_CLOSE); }

void TQtWindowHost::Deliver(unsigned message, uint32_t wParam, uint32_t lParam) {
  if (Client) Client->Dispatch(TMessage{message, wParam, lParam});
}

TRect TQtWindowHost::GetClientRect() const {
  if (!ViewWidget) return {};
  return TRect{0, 0, ViewWidget->width(), ViewWidget->height()};
}

std::unique_ptr<IDeviceContext> TQtWindowHost::GetDC() {
  // Outside painting the device context may measure but not draw.
  return std::make_unique<TQtDeviceContext>(Image, QRegion(), Drawers);
}

// --- logical and device pixels ---------------------------------------------------------------

void TQtWindowHost::UseRatio(double ratio) {
  Ratio = ratio > 0 ? ratio : 1;
  const TLogFont& font = TerminalFont();
  const int cw = std::max(1, font.Width), ch = std::max(1, font.Height + 4);
  GridX = {cw, TCellScale::DeviceSize(cw, Ratio)};
  GridY = {ch, TCellScale::DeviceSize(ch, Ratio)};
  Drawers.SetRatio(Ratio);
  WarmingUp = true;  // the drawers may be new
}

void TQtWindowHost::WarmUpSlice() {
  if (!WarmingUp || !Frame) return;
  // About a millisecond of work: the loop is idle, and stays ready for whatever comes next.
  constexpr int glyphsPerSlice = 100;
  WarmingUp = Drawers.For(TerminalFont()).WarmUp(glyphsPerSlice);
  if (!WarmingUp) return;
  // More to take: the loop comes round again instead of sleeping.
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

QSize TQtWindowHost::DeviceSize(QSize logical) const {
  const auto device = [this](int v) { return static_cast<int>(std::ceil(v * Ratio - 1e-6)); };
  return QSize(device(logical.width()), device(logical.height())).expandedTo(QSize(1, 1));
}

QRect TQtWindowHost::DeviceRect(const QRect& logical) const {
  if (logical.isEmpty()) return {};
  const int l = GridX.Map(logical.left()), t = GridY.Map(logical.top());
  const int r = GridX.Map(logical.left() + logical.width()), b = GridY.Map(logical.top() + logical.height());
  return r > l && b > t ? QRect(l, t, r - l, b - t) : QRect();
}

// The image is shown one device pixel to one: device pixel d lies at logical d / Ratio. These two
// give the smallest whole rectangle of the other kind that covers a rectangle.
QRect TQtWindowHost::LogicalCover(const QRect& device) const {
  const int l = static_cast<int>(std::floor(device.left() / Ratio));
  const int t = static_cast<int>(std::floor(device.top() / Ratio));
  const int r = static_cast<int>(std::ceil((device.left() + device.width()) / Ratio));
  const int b = static_cast<int>(std::ceil((device.top() + device.height()) / Ratio));
  return QRect(l, t, r - l, b - t);
}

QRect TQtWindowHost::DeviceCover(const QRect& logical) const {
  const int l = static_cast<int>(std::floor(logical.left() * Ratio));
  const int t = static_cast<int>(std::floor(logical.top() * Ratio));
  const int r = static_cast<int>(std::ceil((logical.left() + logical.width()) * Ratio));
  const int b = static_cast<int>(std::ceil((logical.top() + logical.height()) * Ratio));
  return QRect(l, t, r - l, b - t);
}

void TQtWindowHost::InvalidateRect(const TRect* rect, bool erase) {
  const QRect r =
      rect ? DeviceRect(QRect(QPoint(rect->Left, rect->Top), QPoint(rect->Right - 1, rect->Bottom - 1)))
           : Image.rect();
  CatchUpRegions();
  Invalid += r;
  if (erase) Erase += r;
}

void TQtWindowHost::CatchUpRegions() {
  // Regions waiting to be painted move with the pixels; in a batch they are moved once, late.
  if (RegionDx == 0 && RegionDy == 0) return;
  Invalid.translate(RegionDx, RegionDy);
  Erase.translate(RegionDx, RegionDy);
  RegionDx = RegionDy = 0;
}

void TQtWindowHost::MovePixels(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  ++Stats.PixelMoves;
  const int w = Image.width(), h = Image.height();
  if (std::abs(dx) >= w || std::abs(dy) >= h) return;  // nothing survives; the erase covers it
  const qsizetype bpl = Image.bytesPerLine();
  uchar* bits = Image.bits();
  if (dx == 0) {
    // Rows are contiguous: one move of the surviving block.
    if (dy < 0)
      std::memmove(bits, bits + static_cast<qsizetype>(-dy) * bpl, static_cast<size_t>((h + dy) * bpl));
    else
      std::memmove(bits + static_cast<qsizetype>(dy) * bpl, bits, static_cast<size_t>((h - dy) * bpl));
    return;
  }
  const int rows = h - std::abs(dy);
  const int cols = w - std::abs(dx);
  auto moveRow = [&](int y) {
    uchar* dst = bits + static_cast<qsizetype>(y + dy) * bpl + std::max(dx, 0) * 4;
    const uchar* src = bits + static_cast<qsizetype>(y) * bpl + std::max(-dx, 0) * 4;
    std::memmove(dst, src, static_cast<size_t>(cols) * 4);
  };
  if (dy <= 0)
    for (int y = -dy; y < -dy + rows; ++y) moveRow(y);
  else
    for (int y = rows - 1; y >= 0; --y) moveRow(y);
}

void TQtWindowHost::ScrollWindow(int logicalDx, int logicalDy) {
  // The window scrolls by whole cells, which the grid maps to whole device cells.
  const int dx = GridX.Map(logicalDx), dy = GridY.Map(logicalDy);
  if (dx == 0 && dy == 0) return;
  if (InBatch) {
    // One move of the pixels for all the scrolls of a batch. What is left of the old pixels is a
    // rectangle; everything else was uncovered by some scroll and is invalid and erased. Pixels
    // pushed out and brought back lie outside it too, so nothing else needs clipping.
    BatchDx += dx;
    BatchDy += dy;
    BatchScrolled = true;
    RegionDx += dx;
    RegionDy += dy;
    // Once a flood has pushed every old pixel out, each further line is three additions.
    if (!Survivors.isEmpty()) Survivors = Survivors.translated(dx, dy).intersected(Image.rect());
    return;
  }
  const QRect all = Image.rect();
  CatchUpRegions();
  Invalid = Invalid.translated(dx, dy).intersected(all);
  Erase = Erase.translated(dx, dy).intersected(all);
  const QRegion uncovered = QRegion(all).subtracted(QRegion(all.translated(dx, dy)));
  Invalid += uncovered;
  Erase += uncovered;
  MovePixels(dx, dy);
  Present(all);
}

void TQtWindowHost::UpdateWindow() {
  if (InBatch) return;  // painted once, when the batch ends
  Flush();
}

void TQtWindowHost::Flush() {
  CatchUpRegions();
  if (BatchScrolled) {
    // Scrolls that cancel out still uncovered what they pushed out on the way.
    const QRegion uncovered = QRegion(Image.rect()).subtracted(QRegion(Survivors));
    Invalid += uncovered;
    Erase += uncovered;
    MovePixels(BatchDx, BatchDy);
    BatchDx = BatchDy = 0;
    BatchScrolled = false;
    Present(Image.rect());
  }
  Survivors = Image.rect();
  if (Invalid.isEmpty() || !Client || !Frame) return;
  const QRegion region = Invalid;
  const QRegion erase = Erase;
  Invalid = Erase = QRegion();
  if (!erase.isEmpty()) {
    QPainter p(&Image);
    for (const QRect& r : erase) p.fillRect(r, Drawers.Background);
  }
  TQtDeviceContext dc(Image, region, Drawers);
  Client->Paint(dc);
  ++Stats.Paints;
  Stats.Cells += dc.CellsDrawn;
  Present(region.boundingRect());
}

void TQtWindowHost::BeginBatch() {
  if (InBatch || !MergeBatches) return;
  InBatch = true;
  Survivors = Image.rect();
}

void TQtWindowHost::EndBatch() {
  InBatch = false;
  Flush();
  if (PresentAtBatchEnd) {
    PresentAtBatchEnd = false;
    PresentTimer.stop();
    PresentNow();
  }
}

bool TQtWindowHost::DeferPaint(bool drained) {
  // Only while the present that the repaint would ask for must wait anyway; the timer that shows
  // it then asks for the repaint first. In a flood that is a frame; once the queue is drained, the
  // end of the burst is shown after a quarter frame at most, so it does not wait for the frame.
  if (!InBatch || !ViewWidget) return false;
  const qint64 since = SincePresent.isValid() ? SincePresent.elapsed() : FrameMs;
  const qint64 wait = drained ? FrameMs / 4 : FrameMs;
  if (since >= wait) {
    PresentAtBatchEnd = drained;
    return false;
  }
  if (!PresentTimer.isActive() || PresentTimer.remainingTime() > wait - since)
    PresentTimer.start(static_cast<int>(wait - since));
  PaintOwed = true;
  return true;
}

void TQtWindowHost::SettleOwedPaint() {
  if (!PaintOwed) return;
  PaintOwed = false;
  if (Client) Client->PaintDue();
}

void TQtWindowHost::Present(const QRect& rect) {
  if (!ViewWidget) return;
  // The desktop is shown the image at most once a frame, so a flood of small polls does not cost
  // a trip to the display server each (nor, through DeferPaint, a repaint each).
  Unpresented += rect;
  if (PresentTimer.isActive()) return;
  const qint64 since = SincePresent.isValid() ? SincePresent.elapsed() : FrameMs;
  if (since >= FrameMs) {
    PresentNow();
  } else {
    PresentTimer.start(static_cast<int>(FrameMs - since));
  }
}

void TQtWindowHost::PresentNow() {
  SettleOwedPaint();
  if (ViewWidget && !Unpresented.isEmpty()) {
    QRegion logical;
    for (const QRect& r : Unpresented) logical += LogicalCover(r);
    ViewWidget->update(logical);
  }
  Unpresented = QRegion();
  SincePresent.start();
}

void TQtWindowHost::ViewPainted(QPainter& painter, const QRegion& region) {
  SettleOwedPaint();
  // Moved to a screen of another pixel ratio: a fresh image, drawn whole, as after a resize.
  if (ViewWidget && ViewWidget->devicePixelRatioF() != Ratio) ViewResized(ViewWidget->size());
  // Device pixels one to one: a target in logical pixels of the source's size over the ratio.
  const auto show = [&](const QRect& source, const QImage& image, QPoint at) {
    painter.drawImage(QRectF(at.x() / Ratio, at.y() / Ratio, source.width() / Ratio, source.height() / Ratio),
                      image, QRectF(source));
  };
  for (const QRect& r : region) {
    const QRect device = DeviceCover(r).intersected(Image.rect());
    if (!device.isEmpty()) show(device, Image, device.topLeft());
  }
  if (const QRect area = CompositionArea(); !area.isEmpty()) {
    // Over the image, clipped to it; the input method's cursor stands in for the caret meanwhile.
    const QImage composed = Preedit.Render(Drawers.For(TerminalFont()), Drawers.Text, Drawers.Background);
    const QPoint at = DeviceRect(area).topLeft();
    const QRect visible = QRect(at, composed.size()).intersected(Image.rect());
    if (!visible.isEmpty()) show(visible.translated(-at), composed, visible.topLeft());
    return;
  }
  if (CaretExists && CaretShown && BlinkOn) {
    // The caret inverts the pixels under it, as the platform's caret does.
    const QRect r = DeviceRect(Caret).intersected(Image.rect());
    if (!r.isEmpty()) {
      QImage under = Image.copy(r);
      under.invertPixels();
      show(under.rect(), under, r.topLeft());
    }
  }
}

void TQtWindowHost::ViewResized(QSize size) {
  // The window class redraws on every change of width or height: a fresh, erased image.
  if (ViewWidget && ViewWidget->devicePixelRatioF() != Ratio) UseRatio(ViewWidget->devicePixelRatioF());
  QImage fresh(DeviceSize(size), QImage::Format_RGB32);
  fresh.fill(Drawers.Background);
  Image = fresh;
  Invalid = Erase = QRegion(Image.rect());
  BatchDx = BatchDy = RegionDx = RegionDy = 0;
  BatchScrolled = false;
  Survivors = Image.rect();
  // Sizes come after creation, as on the platform the terminal was made for: the set-up step has
  // chosen the character cell by then.
  if (!CreateDelivered) return;
  int kind = SIZE_RESTORED;
  if (Frame && Frame->isMinimized())
    kind = SIZE_MINIMIZED;
  else if (Frame && Frame->isMaximized())
    kind = SIZE_MAXIMIZED;
  Deliver(WM_SIZE, static_cast<uint32_t>(kind),
          MakeLong(static_cast<uint16_t>(size.width()), static_cast<uint16_t>(size.height())));
  Flush();  // the paint that follows the size change
}

namespace {
// A drag may go past the window's edges, also beyond what a 16-bit coordinate holds.
uint32_t PointerParam(QPoint at) {
  const auto clamp = [](int v) {
    return static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -32768, 32767)));
  };
  return MakeLong(clamp(at.x()), clamp(at.y()));
}
}  // namespace

void TQtWindowHost::Pointer(unsigned message, QPoint at) { Deliver(message, 0, PointerParam(at)); }

void TQtWindowHost::LeftPressed(QPoint at, bool doubleClick) {
  if (doubleClick) {
    SinceDoubleClick.start();
    DoubleClickAt = at;
    Pointer(WM_LBUTTONDBLCLK, at);
    return;
  }
  // Qt tells the second click of a series; the third is a press soon after it at the same place.
  const bool third =
      SinceDoubleClick.isValid() &&
      SinceDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
      (at - DoubleClickAt).manhattanLength() <= QGuiApplication::styleHints()->startDragDistance();
  SinceDoubleClick.invalidate();
  Deliver(WM_LBUTTONDOWN, MakeLong(0, third ? 3 : 1), PointerParam(at));
}

void TQtWindowHost::KeyPressed(QKeyEvent* e) {
  CtrlDown = e->modifiers() & Qt::ControlModifier;
  // A key of the accelerator table is its command and nothing else.
  if (const int vk = VirtualKeyFromQt(e->key())) {
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool alt = e->modifiers() & Qt::AltModifier;
    if (const int command = alt ? 0 : FindAccelerator(Accelerators, vk, CtrlDown, shift)) {
      CtrlDown = false;
      Deliver(WM_COMMAND, static_cast<uint32_t>(command));
      return;
    }
  }
  if (const int vk = VirtualKeyFromQt(e->key())) Deliver(WM_KEYDOWN, static_cast<uint32_t>(vk));
  Type(TypedBytes(e->key(), e->modifiers(), e->text(), Codec));
  CtrlDown = false;
}

void TQtWindowHost::Committed(const QString& text) { Type(CommittedBytes(text, Codec)); }

void TQtWindowHost::Type(const TTypedText& typed) {
  for (unsigned char b : typed.Bytes) Deliver(WM_CHAR, b);
  // Left out, but not without a word: the window rings the bell and counts them.
  if (typed.NotSent > 0) Deliver(WM_CHARSNOTSENT, static_cast<uint32_t>(typed.NotSent));
}

// --- what the input method composes -------------------------------------------------------------

QRect TQtWindowHost::CursorCell() const {
  const QSize cell(GridX.Logical, GridY.Logical);
  const int top = Caret.height() >= cell.height() ? Caret.top() : Caret.top() - cell.height();
  return QRect(QPoint(Caret.left(), top), cell);
}

QRect TQtWindowHost::CompositionArea() const {
  if (!Preedit.Active() || !CaretExists) return {};
  const QRect cell = CursorCell();
  // A cursor after the last character lies in the cell after it.
  const int cells = Preedit.Cells() + (Preedit.CursorCell() == Preedit.Cells() ? 1 : 0);
  return QRect(cell.topLeft(), QSize(cells * cell.width(), cell.height()));
}

QRect TQtWindowHost::InputCursorRect() const {
  QRect cell = CursorCell();
  if (Preedit.Active() && Preedit.CursorCell() > 0) cell.translate(Preedit.CursorCell() * cell.width(), 0);
  return cell;
}

void TQtWindowHost::PresentComposition() {
  const QRect area = CompositionArea();
  if (!area.isEmpty()) Present(DeviceRect(area));
}

void TQtWindowHost::Composed(const QString& text, int cursor, bool cursorShown) {
  if (!Preedit.Active() && text.isEmpty()) return;
  PresentComposition();  // where it was
  Preedit.Set(text, cursor, cursorShown);
  PresentComposition();
  if (ViewWidget) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

short TQtWindowHost::GetKeyState(int virtualKey) const {
  if (virtualKey != VK_CONTROL) return 0;
  // The state that went with the key message being handled.
  return CtrlDown ? static_cast<short>(-128) : 0;
}

// --- caret -------------------------------------------------------------------------------------

void TQtWindowHost::CreateCaret(int width, int height) {
  PresentComposition();
  if (CaretExists) Present(DeviceRect(Caret));
  CaretExists = true;
  CaretShown = false;
  Caret = QRect(Caret.topLeft(), QSize(std::max(1, width), std::max(1, height)));
}

void TQtWindowHost::SetCaretPos(int x, int y) {
  Present(DeviceRect(Caret));
  PresentComposition();
  Caret.moveTo(x, y);
  if (CaretShown) Present(DeviceRect(Caret));
  PresentComposition();
}

void TQtWindowHost::ShowCaret() {
  if (!CaretExists) return;
  CaretShown = true;
  BlinkOn = true;
  const int flash = QApplication::cursorFlashTime();
  if (flash > 0) BlinkTimer.start(flash / 2);
  Present(DeviceRect(Caret));
  if (ViewWidget) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TQtWindowHost::DestroyCaret() {
  if (!CaretExists) return;
  Present(DeviceRect(Caret));
  PresentComposition();
  CaretExists = CaretShown = false;
  BlinkTimer.stop();
}

void TQtWindowHost::Blink() {
  BlinkOn = !BlinkOn;
  Present(DeviceRect(Caret));
}

// --- scroll bars ------------------------------------------------------------------------------

QScrollBar* TQtWindowHost::Bar(int bar) const { return bar == SB_HORZ ? HBar : VBar; }

void TQtWindowHost::SetScrollRange(int bar, int minPos, int maxPos) {
  if (QScrollBar* b = Bar(bar)) {
    const QSignalBlocker block(b);
    b->setRange(minPos, maxPos);
    b->setSliderPosition(BarPos[bar]);
  }
}

void TQtWindowHost::SetScrollPos(int bar, int pos) {
  BarPos[bar] = pos;
  if (QScrollBar* b = Bar(bar)) {
    const QSignalBlocker block(b);
    b->setValue(pos);
    b->setSliderPosition(pos);
  }
}

void TQtWindowHost::SetScrollPage(int bar, int page) {
  if (QScrollBar* b = Bar(bar)) {
    const QSignalBlocker block(b);
    b->setPageStep(std::max(1, page));
  }
}

void TQtWindowHost::BarAction(int bar, int action) {
  QScrollBar* b = Bar(bar);
  if (!b) return;
  const unsigned message = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  int request = -1;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: request = SB_LINEUP; break;
    case QAbstractSlider::SliderSingleStepAdd: request = SB_LINEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: request = SB_PAGEUP; break;
    case QAbstractSlider::SliderPageStepAdd: request = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderMove: request = SB_THUMBTRACK; break;
    case QAbstractSlider::SliderToMinimum: request = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: request = SB_BOTTOM; break;
    default: break;
  }
  const int thumb = b->sliderPosition();
  if (request >= 0)
    Deliver(message, static_cast<uint32_t>(request), MakeLong(static_cast<uint16_t>(thumb), 0));
  // The bar shows what the scroller decided, not what Qt would have done by itself.
  if (Bar(bar)) Bar(bar)->setSliderPosition(BarPos[bar]);
}

void TQtWindowHost::BarReleased(int bar) {
  QScrollBar* b = Bar(bar);
  if (!b) return;
  const unsigned message = bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL;
  Deliver(message, SB_THUMBPOSITION, MakeLong(static_cast<uint16_t>(b->sliderPosition()), 0));
  Deliver(message, SB_ENDSCROLL);
}

}  // namespace tavlin

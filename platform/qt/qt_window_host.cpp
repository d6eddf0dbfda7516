#include "platform/qt/qt_window_host.h"

#include <sys/stat.h>
#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QGridLayout>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/qt/qt_fonts.h"
#include "platform/resources.h"

namespace tavlin {

// --- the host ----------------------------------------------------------------------------------

TQtWindowHost::TQtWindowHost(IEventLoop& loop)
    : Loop(loop),
      Presenter(Pixels, Drawers),
      Input([this](unsigned m, uint32_t w, uint32_t l) { Deliver(m, w, l); }) {
  Drawers.Background = QApplication::palette().color(QPalette::Base);
  Drawers.Text = QApplication::palette().color(QPalette::Text);
  UseRatio(1);
  Presenter.OnPaintDue = [this] {
    if (Client) Client->PaintDue();
  };
  if (auto* dispatcher = QAbstractEventDispatcher::instance())
    Idle = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [this] { WarmUpSlice(); });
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

void TQtWindowHost::CheckMenuItem(int command, bool checked) {
  if (!SetMenuItemChecked(Menu, command, checked) || !Frame) return;
  for (QAction* action : Frame->menuBar()->findChildren<QAction*>())
    if (action->property("command").toInt() == command) {
      action->setCheckable(true);
      action->setChecked(checked);
    }
}

void TQtWindowHost::SetClassIcon(std::string_view iconName) {
  const std::string_view picture = LoadIcon(iconName);
  QPixmap pixmap;
  if (pixmap.loadFromData(reinterpret_cast<const uchar*>(picture.data()), static_cast<uint>(picture.size())))
    QApplication::setWindowIcon(QIcon(pixmap));
}

namespace {

// Whether a session bus may be reached without starting one. Without one, Qt's look for a desktop
// menu bar and its accessibility bridge each had libdbus autolaunch a bus (dbus-launch and a
// daemon, 50 to 100 ms before the first frame on a new display) only to find nobody on it.
bool SessionBusKnown() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return false;
  struct stat st;
  return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// With no session bus known: the menu stays in the window (no desktop menu bar can be reached),
// and the accessibility bridge is made now against an address that fails at once. The address is
// this moment's only, so that programs started later see the environment as it was.
void SkipBusAutolaunch() {
  if (SessionBusKnown()) return;
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tavlin-no-session-bus", 1);
  QAccessible::isActive();
  ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace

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
    AddMenuItems(*target->addMenu(QString::fromStdString(popup.Text)), popup.Items);
  }
}

void TQtWindowHost::AddMenuItems(QMenu& menu, const std::vector<TMenuItem>& items) {
  for (const TMenuItem& item : items) {
    if (item.Separator) {
      menu.addSeparator();
      continue;
    }
    if (!item.Items.empty()) {
      AddMenuItems(*menu.addMenu(QString::fromStdString(item.Text)), item.Items);
      continue;
    }
    QAction* action = menu.addAction(QString::fromStdString(item.Text));
    const int command = item.Command;
    action->setProperty("command", command);
    if (item.Checkable || item.Checked) {
      action->setCheckable(true);
      action->setChecked(item.Checked);
    }
    // A check mark is the window's to set: a click only sends the command.
    QObject::connect(action, &QAction::triggered, [this, command, action] {
      if (action->isCheckable()) action->setChecked(MenuItemChecked(Menu, command));
      Deliver(WM_COMMAND, static_cast<uint32_t>(command));
    });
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
  const double ratio = ViewWidget->devicePixelRatioF();
  if (TX11Surface::Usable() && ratio == std::round(ratio)) {
    // Its own X11 window, drawn by the presenter; the frame and the rest stay Qt's. At a ratio of
    // whole pixels only, where every logical rectangle covers whole device pixels.
    ViewWidget->setAttribute(Qt::WA_DontCreateNativeAncestors);
    ViewWidget->setAttribute(Qt::WA_NativeWindow);
    ViewWidget->setAttribute(Qt::WA_PaintOnScreen);
    Presenter.PaintOnScreen(true);
  }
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
  SkipBusAutolaunch();
  BuildMenu();
  if (StatusBar) Frame->setStatusBar(StatusBar);
  Frame->adjustSize();
  if (Frame->layout()) Frame->layout()->activate();
  UseRatio(ViewWidget->devicePixelRatioF());
  Pixels.Reset(ViewWidget->size(), Drawers.Background);
  Presenter.SetView(ViewWidget);
  // Its window made now, so that the server tells from the first map whether anything covers it.
  if (Presenter.PaintsOnScreen()) Presenter.MakeSurface();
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
  Presenter.DestroyCaret();
  Presenter.SetView(nullptr);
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
  return Pixels.Context(QRegion(), Drawers);
}

// --- pixels, painting and the batch ---------------------------------------------------------------

void TQtWindowHost::UseRatio(double ratio) {
  Pixels.UseRatio(ratio);
  Drawers.SetRatio(Pixels.Ratio());
  WarmingUp = true;  // the drawers may be new
}

void TQtWindowHost::WarmUpSlice() {
  // Cells of Unicode text drawn for the first time have common characters to take as well.
  if (Drawers.TakeNewCells()) WarmingUp = true;
  // Not before the first frame is out, which it would only delay (and the server beside it).
  if (!WarmingUp || !Frame || !FirstShown) return;
  // About a millisecond of work: the loop is idle, and stays ready for whatever comes next.
  constexpr int glyphsPerSlice = 100;
  WarmingUp = Drawers.WarmUp(TerminalFont(), glyphsPerSlice);
  if (!WarmingUp) return;
  // More to take: the loop comes round again instead of sleeping.
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->wakeUp();
}

void TQtWindowHost::InvalidateRect(const TRect* rect, bool erase) {
  const QRect r =
      rect
          ? Pixels.DeviceRect(QRect(QPoint(rect->Left, rect->Top), QPoint(rect->Right - 1, rect->Bottom - 1)))
          : Pixels.Rect();
  Pixels.Invalidate(r, erase);
}

void TQtWindowHost::Moved(QPoint device) {
  if (device.isNull()) return;
  ++Stats.PixelMoves;
  Presenter.Moved(device);
}

void TQtWindowHost::ScrollWindow(int logicalDx, int logicalDy) {
  // The window scrolls by whole cells, which the grid maps to whole device cells.
  Moved(Pixels.Scroll(Pixels.GridX().Map(logicalDx), Pixels.GridY().Map(logicalDy)));
}

void TQtWindowHost::UpdateWindow() {
  if (Pixels.InBatch()) return;  // painted once, when the batch ends
  Flush();
}

void TQtWindowHost::Flush() {
  Moved(Pixels.SettleMoves());
  if (!Pixels.HasInvalid() || !Client || !Frame) return;
  QRegion erased;
  const QRegion region = Pixels.TakeInvalid(Drawers.Background, erased);
  const auto dc = Pixels.Context(region, Drawers);
  Client->Paint(*dc);
  ++Stats.Paints;
  Stats.Cells += dc->CellsDrawn;
  // Only what the paint changed is shown again, not all it was allowed to change.
  Presenter.Changed(erased + dc->Touched());
}

void TQtWindowHost::BeginBatch() {
  if (MergeBatches) Pixels.BeginBatch();
}

void TQtWindowHost::EndBatch() {
  Pixels.EndBatch();
  Flush();
}

void TQtWindowHost::ViewPainted(QPainter& painter, const QRegion& region) {
  FirstShown = true;
  // Moved to a screen of another pixel ratio: a fresh image, drawn whole, as after a resize.
  if (ViewWidget && ViewWidget->devicePixelRatioF() != Pixels.Ratio()) ViewResized(ViewWidget->size());
  Presenter.Paint(painter, region);
}

void TQtWindowHost::ViewExposed(const QRegion& region) {
  FirstShown = true;
  if (ViewWidget && ViewWidget->devicePixelRatioF() != Pixels.Ratio()) ViewResized(ViewWidget->size());
  Presenter.Exposed(region);
}

void TQtWindowHost::ViewResized(QSize size) {
  // The window class redraws on every change of width or height: a fresh, erased image.
  if (ViewWidget && ViewWidget->devicePixelRatioF() != Pixels.Ratio())
    UseRatio(ViewWidget->devicePixelRatioF());
  Pixels.Reset(size, Drawers.Background);
  Presenter.Reset();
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

#include "platform/qt/qt_presenter.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <thread>

#include "platform/qt/qt_fonts.h"

namespace tavlin {
namespace {

class TSteadyClock final : public IClock {
 public:
  void Pause(std::chrono::milliseconds pause) override { std::this_thread::sleep_for(pause); }
};

const IClock& SteadyClock() {
  static TSteadyClock clock;
  return clock;
}

}  // namespace

TQtPresenter::TQtPresenter(TQtFramebuffer& framebuffer, TQtDrawerCache& drawers)
    : Framebuffer(framebuffer), Drawers(drawers), Time(&SteadyClock()) {
  PresentTimer.setSingleShot(true);
  PresentTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&PresentTimer, &QTimer::timeout, [this] { PresentNow(); });
  QObject::connect(&BlinkTimer, &QTimer::timeout, [this] { Blink(); });
}

// --- frame pacing ------------------------------------------------------------------------------

std::optional<TQtPresenter::TTime> TQtPresenter::ReferencePresent() const {
  if (PresentTimer.isActive() && PresentImmediate) return PresentAt;
  return LastPresent;
}

TQtPresenter::TMs TQtPresenter::Since() const {
  const auto last = ReferencePresent();
  return last ? std::chrono::duration_cast<TMs>(Now() - *last) : FrameMs;
}

TQtPresenter::TMs TQtPresenter::FrameWait() const { return std::max(TMs(0), FrameMs - Since()); }

std::optional<TQtPresenter::TMs> TQtPresenter::PresentDueIn() const {
  if (!PresentTimer.isActive()) return std::nullopt;
  return std::max(TMs(0), std::chrono::duration_cast<TMs>(PresentAt - Now()));
}

void TQtPresenter::PresentWithin(TMs wait) {
  // A present is made when the loop comes round, never inside the work that asked for it: the
  // caret hidden, the text drawn and the caret shown again by one poll go out together.
  TTime at = Now() + wait;
  // Text that keeps scrolling moves the pixels once a frame, however often it comes: a move is a
  // copy of the whole view for the display server. A lone change is shown at once still.
  const bool holdMove = !UnpresentedMove.isNull() && LastMove;
  const TTime moveFrom = holdMove ? *LastMove + FrameMs : TTime::min();
  at = std::max(at, moveFrom);
  if (PresentTimer.isActive() && PresentAt <= at && PresentAt >= moveFrom) return;
  PresentAt = at;
  const auto in = std::max(TMs(0), std::chrono::ceil<TMs>(at - Now()));
  PresentImmediate = in.count() <= 0;
  PresentTimer.start(static_cast<int>(in.count()));
}

void TQtPresenter::SetView(QWidget* view) {
  if (view != View) Surface.reset();
  View = view;
}

void TQtPresenter::Exposed(const QRegion& logical) {
  const QRect all = Framebuffer.Rect();
  for (const QRect& r : logical) Unpresented += Framebuffer.DeviceCover(r).intersected(all);
  PresentNow();
}

void TQtPresenter::Reset() {
  UnpresentedMove = QPoint();
  Requested = QRegion();
  OverlayShown = QRegion();
  Unpresented = QRegion();
  Changed(QRegion(Framebuffer.Rect()));
}

void TQtPresenter::Changed(const QRegion& device) {
  if (device.isEmpty() || !View) return;
  // At most once a frame, so that a flood of small polls costs neither a trip to the display
  // server each nor, through DeferPaint, a repaint each; after a quiet frame at once.
  Unpresented += device;
  PresentWithin(Hurry ? TMs(0) : FrameWait());
}

void TQtPresenter::Moved(QPoint d) {
  if (d.isNull()) return;
  const QRect all = Framebuffer.Rect();
  // The desktop's pixels will be moved the same way once, when the screen is next shown: what it
  // had not been shown, and the overlays it shows, move along and are shown again there.
  Unpresented = Unpresented.translated(d).intersected(all);
  OverlayShown = OverlayShown.translated(d).intersected(all);
  Unpresented += OverlayShown;
  Unpresented += QRegion(all).subtracted(QRegion(all.translated(d)));
  UnpresentedMove += d;
  if (View) PresentWithin(Hurry ? TMs(0) : FrameWait());
}

bool TQtPresenter::DeferPaint(bool drained) {
  // Only while the present that the repaint would ask for must wait anyway; the timer that shows
  // it then asks for the repaint first. In a flood that is a frame; once the queue is drained, the
  // end of the burst is shown a quarter frame after the last present at most.
  if (!Framebuffer.InBatch() || !View) return false;
  const TMs wait = std::max(TMs(0), (drained ? FrameMs / 4 : FrameMs) - Since());
  if (wait.count() <= 0) {
    Hurry = Hurry || drained;
    return false;
  }
  PresentWithin(wait);
  PaintOwed = true;
  return true;
}

void TQtPresenter::SettleOwedPaint() {
  if (!PaintOwed) return;
  PaintOwed = false;
  if (OnPaintDue) OnPaintDue();
}

void TQtPresenter::PresentNow() {
  SettleOwedPaint();
  PresentTimer.stop();  // what the repaint asked to show goes with this present
  if (View && OnScreen) {
    PresentOnScreen();
  } else if (View) {
    const QRect all = Framebuffer.Rect();
    const QPoint move = UnpresentedMove;
    if (!move.isNull()) {
      // One move of the pixels the desktop has, for every scroll since the last present, where the
      // move is whole logical pixels; otherwise the whole view is shown again.
      const double ratio = Framebuffer.Ratio();
      const double lx = move.x() / ratio, ly = move.y() / ratio;
      const bool whole = std::abs(lx - std::round(lx)) < 1e-9 && std::abs(ly - std::round(ly)) < 1e-9;
      // A paint still to come would land where Qt thinks fit, which a move could leave stale.
      if (whole && Requested.isEmpty() && std::abs(move.x()) < all.width() &&
          std::abs(move.y()) < all.height()) {
        View->scroll(static_cast<int>(std::round(lx)), static_cast<int>(std::round(ly)));
        ++DesktopMoves;
      } else {
        Unpresented = all;
      }
    }
    QRegion logical;
    for (const QRect& r : Unpresented) logical += Framebuffer.LogicalCover(r);
    if (!logical.isEmpty()) View->update(logical);
    Requested += Unpresented;
  }
  if (!UnpresentedMove.isNull()) LastMove = Now();
  Unpresented = QRegion();
  UnpresentedMove = QPoint();
  Hurry = false;
  LastPresent = Now();
  ++Presents;
}

void TQtPresenter::MakeSurface() {
  if (Surface || !View) return;
  Surface = TX11Surface::On(View);
  if (Surface) Surface->OnLost = [this] { Changed(QRegion(Framebuffer.Rect())); };
}

void TQtPresenter::PresentOnScreen() {
  MakeSurface();
  if (!Surface) return;
  const QRect all = Framebuffer.Rect();
  const QPoint move = UnpresentedMove;
  if (!move.isNull()) {
    // The window's pixels are device pixels: one copy on the server for every scroll since the
    // last present.
    if (std::abs(move.x()) < all.width() && std::abs(move.y()) < all.height()) {
      Surface->Scroll(all, move.x(), move.y());
      ++DesktopMoves;
    } else {
      Unpresented = all;
    }
  }
  const double ratio = Framebuffer.Ratio();
  // The rows an overlay lies on: they go out through a paint.
  const QRect over = Framebuffer.DeviceRect(OverlayArea());
  const QRect overlay = over.isEmpty() ? QRect() : QRect(0, over.top(), all.width(), over.height());
  // The device pixels a paint of each rectangle's logical cover reaches, so that all it paints
  // goes out.
  QRegion shown;
  for (const QRect& r : Unpresented)
    shown += Framebuffer.DeviceCover(Framebuffer.LogicalCover(r)).intersected(all);
  QRegion painted;
  for (const QRect& r : shown.subtracted(overlay)) {
    if (r.width() != all.width()) {
      painted += r;
      continue;
    }
    // Whole rows with nothing over them, the most a change is: the image's own lines go out.
    Framebuffer.Views(r, [&](const QImage& rows, int top) { Surface->Put(rows, QPoint(0, top)); });
    OverlayShown -= r;
  }
  for (const QRect& device : painted + shown.intersected(overlay)) {
    const QRect logical = Framebuffer.LogicalCover(device);
    QImage image(device.size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    {
      QPainter p(&image);
      p.translate(-device.left() / ratio, -device.top() / ratio);
      Paint(p, QRegion(logical));
    }
    Surface->Put(image, device.topLeft());
  }
  Surface->Flush();
}

// --- the paint event -----------------------------------------------------------------------------

void TQtPresenter::Paint(QPainter& painter, const QRegion& region) {
  SettleOwedPaint();
  const QRect all = Framebuffer.Rect();
  const double ratio = Framebuffer.Ratio();
  // Device pixels one to one: a target in logical pixels of the source's size over the ratio.
  const auto show = [&](const QRect& source, const QImage& from, QPoint at) {
    painter.drawImage(QRectF(at.x() / ratio, at.y() / ratio, source.width() / ratio, source.height() / ratio),
                      from, QRectF(source));
  };
  QRegion painted;
  for (const QRect& r : region) {
    const QRect device = Framebuffer.DeviceCover(r).intersected(all);
    if (device.isEmpty()) continue;
    Framebuffer.Draw(painter, device);
    painted += device;
  }
  OverlayShown -= painted;
  Requested -= painted;
  if (const QRect area = CompositionArea(); !area.isEmpty()) {
    // Over the image, clipped to it; the input method's cursor stands in for the caret meanwhile.
    const QImage composed = Preedit.Render(Drawers.For(TerminalFont()), Drawers.Text, Drawers.Background);
    const QPoint at = Framebuffer.DeviceRect(area).topLeft();
    const QRect visible = QRect(at, composed.size()).intersected(all);
    if (!visible.isEmpty()) show(visible.translated(-at), composed, visible.topLeft());
    OverlayShown += painted.intersected(visible);
    return;
  }
  if (CaretExists && CaretShown && BlinkOn) {
    // The caret inverts the pixels under it, as the platform's caret does.
    const QRect r = Framebuffer.DeviceRect(Caret).intersected(all);
    if (!r.isEmpty()) {
      QImage under = Framebuffer.Copy(r);
      under.invertPixels();
      show(under.rect(), under, r.topLeft());
      OverlayShown += painted.intersected(r);
    }
  }
}

QRect TQtPresenter::OverlayArea() const {
  if (const QRect area = CompositionArea(); !area.isEmpty()) return area;
  return CaretExists && CaretShown && BlinkOn ? Caret : QRect();
}

// --- the caret -----------------------------------------------------------------------------------

void TQtPresenter::ShowLogical(const QRect& logical) { Changed(Framebuffer.DeviceRect(logical)); }

void TQtPresenter::CreateCaret(int width, int height) {
  ShowComposition();
  if (CaretExists) ShowLogical(Caret);
  CaretExists = true;
  CaretShown = false;
  Caret = QRect(Caret.topLeft(), QSize(std::max(1, width), std::max(1, height)));
}

void TQtPresenter::SetCaretPos(int x, int y) {
  ShowLogical(Caret);
  ShowComposition();
  Caret.moveTo(x, y);
  if (CaretShown) ShowLogical(Caret);
  ShowComposition();
}

void TQtPresenter::ShowCaret() {
  if (!CaretExists) return;
  CaretShown = true;
  BlinkOn = true;
  const int flash = QApplication::cursorFlashTime();
  if (flash > 0) BlinkTimer.start(flash / 2);
  ShowLogical(Caret);
  // The input method is told where its window goes when that changes, not at every poll (with
  // fcitx or ibus each telling is a message to it).
  if (View && InputCursorRect() != ToldInputCursor) TellInputCursor();
}

void TQtPresenter::TellInputCursor() {
  ToldInputCursor = InputCursorRect();
  QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TQtPresenter::DestroyCaret() {
  if (!CaretExists) return;
  ShowLogical(Caret);
  ShowComposition();
  CaretExists = CaretShown = false;
  BlinkTimer.stop();
}

void TQtPresenter::Blink() {
  BlinkOn = !BlinkOn;
  ShowLogical(Caret);
}

QRect TQtPresenter::CursorCell() const {
  const QSize cell(Framebuffer.GridX().Logical, Framebuffer.GridY().Logical);
  const int top = Caret.height() >= cell.height() ? Caret.top() : Caret.top() - cell.height();
  return QRect(QPoint(Caret.left(), top), cell);
}

// --- what the input method composes --------------------------------------------------------------

QRect TQtPresenter::CompositionArea() const {
  if (!Preedit.Active() || !CaretExists) return {};
  const QRect cell = CursorCell();
  // A cursor after the last character lies in the cell after it.
  const int cells = Preedit.Cells() + (Preedit.CursorCell() == Preedit.Cells() ? 1 : 0);
  return QRect(cell.topLeft(), QSize(cells * cell.width(), cell.height()));
}

QRect TQtPresenter::InputCursorRect() const {
  QRect cell = CursorCell();
  if (Preedit.Active() && Preedit.CursorCell() > 0) cell.translate(Preedit.CursorCell() * cell.width(), 0);
  return cell;
}

void TQtPresenter::ShowComposition() {
  const QRect area = CompositionArea();
  if (!area.isEmpty()) ShowLogical(area);
}

void TQtPresenter::Composed(const QString& text, int cursor, bool cursorShown) {
  if (!Preedit.Active() && text.isEmpty()) return;
  ShowComposition();  // where it was
  Preedit.Set(text, cursor, cursorShown);
  ShowComposition();
  if (View) TellInputCursor();
}

}  // namespace tavlin

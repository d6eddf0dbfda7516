/*
 * Holds the window's image and keeps account of which parts must be painted again as it scrolls.
 * Invalidate and the scrolls add to Invalid and Erase; TakeInvalid fills the part to erase and
 * hands both regions over. Pieces turns a device rectangle into rows of the image, and erasing,
 * drawing and copying all go through it. Outside a batch Scroll moves the pixels at once; in one
 * it only adds up offsets, and SettleMoves has to run before anything is erased, painted or shown.
 */
#include "platform/qt/qt_framebuffer.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/qt/qt_fonts.h"

namespace tavlin {

// The size follows DeviceRatio, so a new ratio has to be set first. Offsets still owed belonged to
// the old image and are dropped with it; Batch itself stays as it was.
void TQtFramebuffer::Reset(QSize logical, QColor background) {
  QImage fresh(DeviceSize(logical), QImage::Format_RGB32);
  fresh.fill(background);
  Pixels = fresh;
  Top = 0;
  Invalid = Erase = QRegion(Pixels.rect());
  BatchDx = BatchDy = RegionDx = RegionDy = 0;
  BatchScrolled = false;
  Survivors = Pixels.rect();
}

void TQtFramebuffer::UseRatio(double ratio) {
  DeviceRatio = ratio > 0 ? ratio : 1;
  const TLogFont& font = TerminalFont();
  const int cw = std::max(1, font.Width), ch = std::max(1, font.Height + 4);
  CellsX = {cw, TCellScale::DeviceSize(cw, DeviceRatio)};
  CellsY = {ch, TCellScale::DeviceSize(ch, DeviceRatio)};
}

QSize TQtFramebuffer::DeviceSize(QSize logical) const {
  // Taking off 1e-6 keeps a rounding error from adding a pixel: 100 at ratio 1.1 comes to just
  // over 110 in floating point and would otherwise give 111.
  const auto device = [this](int v) { return static_cast<int>(std::ceil(v * DeviceRatio - 1e-6)); };
  return QSize(device(logical.width()), device(logical.height())).expandedTo(QSize(1, 1));
}

QRect TQtFramebuffer::DeviceRect(const QRect& logical) const {
  if (logical.isEmpty()) return {};
  // Both edges are mapped and the size is their difference, so rectangles that touch in logical
  // pixels touch in device pixels too, without gap or overlap.
  const int l = CellsX.Map(logical.left()), t = CellsY.Map(logical.top());
  const int r = CellsX.Map(logical.left() + logical.width()),
            b = CellsY.Map(logical.top() + logical.height());
  return r > l && b > t ? QRect(l, t, r - l, b - t) : QRect();
}

QRect TQtFramebuffer::LogicalCover(const QRect& device) const {
  const int l = static_cast<int>(std::floor(device.left() / DeviceRatio));
  const int t = static_cast<int>(std::floor(device.top() / DeviceRatio));
  const int r = static_cast<int>(std::ceil((device.left() + device.width()) / DeviceRatio));
  const int b = static_cast<int>(std::ceil((device.top() + device.height()) / DeviceRatio));
  return QRect(l, t, r - l, b - t);
}

QRect TQtFramebuffer::DeviceCover(const QRect& logical) const {
  const int l = static_cast<int>(std::floor(logical.left() * DeviceRatio));
  const int t = static_cast<int>(std::floor(logical.top() * DeviceRatio));
  const int r = static_cast<int>(std::ceil((logical.left() + logical.width()) * DeviceRatio));
  const int b = static_cast<int>(std::ceil((logical.top() + logical.height()) * DeviceRatio));
  return QRect(l, t, r - l, b - t);
}

void TQtFramebuffer::Invalidate(const QRect& device, bool erase) {
  // The new rectangle is in current coordinates, so the older regions are brought there first;
  // otherwise a later catch-up would shift this one as well.
  CatchUpRegions();
  Invalid += device;
  if (erase) Erase += device;
}

QRegion TQtFramebuffer::TakeInvalid(QColor background, QRegion& erased) {
  CatchUpRegions();
  const QRegion region = Invalid;
  erased = Erase;
  Invalid = Erase = QRegion();
  if (!erased.isEmpty()) {
    QPainter p(&Pixels);
    for (const QRect& r : erased) Pieces(r, [&](const QRect& piece, int) { p.fillRect(piece, background); });
  }
  return region;
}

void TQtFramebuffer::CatchUpRegions() {
  // Regions waiting to be painted move with the pixels; in a batch they are moved once, late.
  if (RegionDx == 0 && RegionDy == 0) return;
  Invalid.translate(RegionDx, RegionDy);
  Erase.translate(RegionDx, RegionDy);
  RegionDx = RegionDy = 0;
}

void TQtFramebuffer::BeginBatch() {
  // A second call must not reset Survivors while scrolls are pending.
  if (Batch) return;
  Batch = true;
  Survivors = Pixels.rect();
}

template <class F>
void TQtFramebuffer::Pieces(const QRect& r, F each) const {
  const QRect inside = r.intersected(Pixels.rect());
  if (inside.isEmpty()) return;
  const int h = Pixels.height();
  // With 100 rows and Top 90, view rows 5 to 24 give image rows 95 to 99 shown at 5, then rows 0
  // to 14 shown at 10.
  const int first = (inside.top() + Top) % h;               // where the rectangle's top row lies
  const int before = std::min(inside.height(), h - first);  // rows until the ring wraps
  each(QRect(inside.left(), first, inside.width(), before), inside.top());
  if (before < inside.height())
    each(QRect(inside.left(), 0, inside.width(), inside.height() - before), inside.top() + before);
}

const QImage& TQtFramebuffer::Linear() {
  if (Top != 0) {
    // Rows [Top, h) then [0, Top): one rotation of the whole rows.
    const qsizetype bpl = Pixels.bytesPerLine();
    uchar* bits = Pixels.bits();
    std::rotate(bits, bits + Top * bpl, bits + Pixels.height() * bpl);
    Top = 0;
  }
  return Pixels;
}

std::unique_ptr<TQtDeviceContext> TQtFramebuffer::Context(const QRegion& clip, TQtDrawerCache& drawers) {
  return std::make_unique<TQtDeviceContext>(Pixels, clip, drawers, Top);
}

void TQtFramebuffer::Draw(QPainter& painter, const QRect& r) const {
  Pieces(r, [&](const QRect& piece, int deviceTop) {
    painter.drawImage(QRectF(piece.left() / DeviceRatio, deviceTop / DeviceRatio, piece.width() / DeviceRatio,
                             piece.height() / DeviceRatio),
                      Pixels, QRectF(piece));
  });
}

void TQtFramebuffer::Views(const QRect& r,
                           const std::function<void(const QImage& view, int deviceTop)>& each) const {
  Pieces(r, [&](const QRect& piece, int deviceTop) {
    // Four bytes a pixel, as Reset makes the image RGB32. The view borrows the image's memory and
    // row stride, so it holds only until the image is changed or replaced.
    const QImage view(Pixels.constScanLine(piece.top()) + piece.left() * 4, piece.width(), piece.height(),
                      Pixels.bytesPerLine(), Pixels.format());
    each(view, deviceTop);
  });
}

QImage TQtFramebuffer::Copy(const QRect& r) const {
  QImage copy(r.size(), Pixels.format());
  QPainter p(&copy);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  Pieces(r, [&](const QRect& piece, int deviceTop) {
    p.drawImage(QPoint(piece.left() - r.left(), deviceTop - r.top()), Pixels, piece);
  });
  return copy;
}

void TQtFramebuffer::MovePixels(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  ++PixelMoves;
  const int w = Pixels.width(), h = Pixels.height();
  // With 100 rows and Top 0, a move by -16 sets Top to 16 and one by 16 sets it to 84; h is added
  // because the remainder of a negative number is negative.
  if (dx == 0) {
    // The ring turns: the rows stay where they are and the view starts elsewhere.
    Top = ((Top - dy) % h + h) % h;
    return;
  }
  // moveRow takes a view row for an image row, so the ring has to be in order first.
  Linear();
  if (std::abs(dx) >= w || std::abs(dy) >= h) return;  // nothing survives; the erase covers it
  const qsizetype bpl = Pixels.bytesPerLine();
  uchar* bits = Pixels.bits();
  const int rows = h - std::abs(dy);
  const int cols = w - std::abs(dx);
  auto moveRow = [&](int y) {
    uchar* dst = bits + static_cast<qsizetype>(y + dy) * bpl + std::max(dx, 0) * 4;
    const uchar* src = bits + static_cast<qsizetype>(y) * bpl + std::max(-dx, 0) * 4;
    std::memmove(dst, src, static_cast<size_t>(cols) * 4);
  };
  // The rows nearest the target side go first, so none is overwritten before it is read: moving
  // down by 2 in 10 rows, row 7 goes to 9 first.
  if (dy <= 0)
    for (int y = -dy; y < -dy + rows; ++y) moveRow(y);
  else
    for (int y = rows - 1; y >= 0; --y) moveRow(y);
}

QPoint TQtFramebuffer::Scroll(int dx, int dy) {
  if (dx == 0 && dy == 0) return {};
  if (Batch) {
    // One move of the pixels for all the scrolls of a batch. What is left of the old pixels is a
    // rectangle; everything else was uncovered by some scroll and is invalid and erased. Pixels
    // pushed out and brought back lie outside it too, so nothing else needs clipping.
    BatchDx += dx;
    BatchDy += dy;
    BatchScrolled = true;
    RegionDx += dx;
    RegionDy += dy;
    // Once a flood has pushed every old pixel out, each further line is three additions.
    if (!Survivors.isEmpty()) Survivors = Survivors.translated(dx, dy).intersected(Pixels.rect());
    return {};
  }
  const QRect all = Pixels.rect();
  CatchUpRegions();
  // The regions move with the old pixels before the uncovered strip joins them, since the strip is
  // already in new coordinates: after dy -16 in 100 rows it is rows 84 to 99.
  Invalid = Invalid.translated(dx, dy).intersected(all);
  Erase = Erase.translated(dx, dy).intersected(all);
  const QRegion uncovered = QRegion(all).subtracted(QRegion(all.translated(dx, dy)));
  Invalid += uncovered;
  Erase += uncovered;
  MovePixels(dx, dy);
  return {dx, dy};
}

QPoint TQtFramebuffer::SettleMoves() {
  CatchUpRegions();
  QPoint moved;
  if (BatchScrolled) {
    // Scrolls that cancel out still uncovered what they pushed out on the way.
    const QRegion uncovered = QRegion(Pixels.rect()).subtracted(QRegion(Survivors));
    Invalid += uncovered;
    Erase += uncovered;
    MovePixels(BatchDx, BatchDy);
    moved = {BatchDx, BatchDy};
    BatchDx = BatchDy = 0;
    BatchScrolled = false;
  }
  Survivors = Pixels.rect();
  return moved;
}

}  // namespace tavlin

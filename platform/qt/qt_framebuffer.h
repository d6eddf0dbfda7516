#pragma once
// The window's pixels: an image of device pixels (the client area times the screen's device pixel
// ratio) on the grid of the terminal's cells, the regions of it waiting to be painted and erased,
// and the moves of its pixels, which a batch merges into one. The window's logic sees logical
// pixels only; this turns them into device pixels. A vertical scroll moves no pixels: the image's
// rows are a ring, and the row the view starts at moves instead.
#include <QImage>
#include <QPoint>
#include <QRegion>
#include <functional>
#include <memory>

#include "platform/qt/qt_device_context.h"

class QPainter;

namespace tavlin {

class TQtFramebuffer {
 public:
  TQtFramebuffer() { UseRatio(1); }

  QRect Rect() const { return Pixels.rect(); }
  // The image with its rows in order (turned round first if need be), for tests and benchmarks.
  const QImage& Linear();
  // A device context that paints the clip (device pixels) of the image.
  std::unique_ptr<TQtDeviceContext> Context(const QRegion& clip, TQtDrawerCache& drawers);
  // Draws device rectangle r of the image at its place, one device pixel to one.
  void Draw(QPainter& painter, const QRect& r) const;
  QImage Copy(const QRect& r) const;
  // The image's own pixels under device rectangle r, in the pieces the ring makes of it: each a view
  // (no copy) with the device row it shows at.
  void Views(const QRect& r, const std::function<void(const QImage& view, int deviceTop)>& each) const;

  // A fresh image of that many logical pixels, in the background, wholly invalid and erased.
  void Reset(QSize logical, QColor background);

  // The device pixel ratio the image is made for; the cell grid from logical to device pixels.
  void UseRatio(double ratio);
  double Ratio() const { return DeviceRatio; }
  const TCellScale& GridX() const { return CellsX; }
  const TCellScale& GridY() const { return CellsY; }
  QSize DeviceSize(QSize logical) const;
  // A logical rectangle on the cell grid, in device pixels (empty when it covers none).
  QRect DeviceRect(const QRect& logical) const;
  // The image is shown one device pixel to one: device pixel d lies at logical d / ratio. These
  // give the smallest whole rectangle of the other kind that covers a rectangle.
  QRect LogicalCover(const QRect& device) const;
  QRect DeviceCover(const QRect& logical) const;

  // Device pixels waiting to be painted (and erased first).
  void Invalidate(const QRect& device, bool erase);
  bool HasInvalid() const { return !Invalid.isEmpty(); }
  // Takes what waits to be painted, erasing the part that asked for it; erased: that part.
  QRegion TakeInvalid(QColor background, QRegion& erased);

  // In a batch every scroll is merged into one move of the pixels, made by SettleMoves.
  void BeginBatch();
  void EndBatch() { Batch = false; }
  bool InBatch() const { return Batch; }
  // Moves the pixels by whole device cells; the uncovered part becomes invalid and erased. Returns
  // the move made now (none in a batch).
  QPoint Scroll(int dx, int dy);
  // The move a batch still owes, made; returns it.
  QPoint SettleMoves();

  long PixelMoves = 0;  // moves of the pixels made

 private:
  void MovePixels(int dx, int dy);
  // The parts of a device rectangle as they lie in the image: rectangles of the image, each with
  // the device row it shows at.
  template <class F>
  void Pieces(const QRect& r, F each) const;
  int Top = 0;  // the image row that device row 0 is in
  void CatchUpRegions();

  QImage Pixels;
  QRegion Invalid, Erase;
  double DeviceRatio = 1;
  TCellScale CellsX, CellsY;
  bool Batch = false;
  bool BatchScrolled = false;
  int BatchDx = 0, BatchDy = 0;    // the pixel move a batch has yet to make
  int RegionDx = 0, RegionDy = 0;  // the move Invalid and Erase have yet to make
  QRect Survivors;                 // in a batch: where old pixels remain, in current coordinates
};

}  // namespace tavlin

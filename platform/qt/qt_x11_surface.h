#pragma once
// The terminal's pixels shown on its X11 window straight through xcb, beside Qt's backing store:
// a scroll is one copy of the window's own pixels on the server and a change one put of its
// rectangles. Through the backing store the same scroll moved the store's server-side copy, then
// copied all of it to the window, and each paint after waited a round trip for the server.
// Where a scroll copies from a hidden part of the window (a menu over it), the server says so and
// the whole view is shown again; so it is when something comes over the window.
#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace tavlin {

class TX11Surface final : public QAbstractNativeEventFilter {
 public:
  // Whether views on this desktop can be shown this way: the xcb platform, on a 24-bit TrueColor
  // screen whose pixels are laid out as a QImage's RGB32. Decided before the view's window exists.
  static bool Usable();
  // The surface on the view's native window (made now if need be); null when it is not usable.
  static std::unique_ptr<TX11Surface> On(QWidget* view);
  ~TX11Surface() override;

  // Moves the pixels in area (window pixels) by dx, dy.
  void Scroll(const QRect& area, int dx, int dy);
  // Puts an RGB32 image at a place of the window; its lines one after the other, no gap between.
  void Put(const QImage& image, QPoint at);
  // Sends what waits to the server.
  void Flush();
  // Called when a scroll could not copy every pixel (part of the window was hidden).
  std::function<void()> OnLost;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  TX11Surface(void* connection, uint32_t window);
  void* Connection;  // xcb_connection_t
  uint32_t Window, Gc;
  uint32_t MaxRequestBytes;
  bool Exposures = true;  // the GC's graphics exposures
};

}  // namespace tavlin

#include "platform/qt/qt_x11_surface.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace tavlin {
namespace {

xcb_connection_t* XcbConnection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

}  // namespace

bool TX11Surface::Usable() {
  xcb_connection_t* c = XcbConnection();
  if (!c) return false;
  const xcb_setup_t* setup = xcb_get_setup(c);
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return false;
  bool thirtyTwoBits = false;
  for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
    if (f.data->depth == 24) thirtyTwoBits = f.data->bits_per_pixel == 32;
  if (!thirtyTwoBits) return false;
  // Every screen's root visual, which Qt's windows take: red, green and blue a byte each, as in
  // RGB32.
  for (auto s = xcb_setup_roots_iterator(setup); s.rem; xcb_screen_next(&s)) {
    if (s.data->root_depth != 24) return false;
    bool found = false;
    for (auto d = xcb_screen_allowed_depths_iterator(s.data); d.rem; xcb_depth_next(&d))
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
        if (v.data->visual_id == s.data->root_visual)
          found = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xFF0000 &&
                  v.data->green_mask == 0xFF00 && v.data->blue_mask == 0xFF;
    if (!found) return false;
  }
  return true;
}

std::unique_ptr<TX11Surface> TX11Surface::On(QWidget* view) {
  if (!view || !Usable()) return nullptr;
  const auto window = static_cast<uint32_t>(view->winId());
  if (!window) return nullptr;
  return std::unique_ptr<TX11Surface>(new TX11Surface(XcbConnection(), window));
}

TX11Surface::TX11Surface(void* connection, uint32_t window) : Connection(connection), Window(window) {
  auto* c = static_cast<xcb_connection_t*>(Connection);
  Gc = xcb_generate_id(c);
  // Exposures on until the server says that nothing covers the window: a copy from a hidden part
  // is then told, so that it is never left stale. While nothing covers it they are off, which
  // spares an event (and a wake-up of the loop) for every scroll.
  const uint32_t values[] = {1};
  xcb_create_gc(c, Gc, Window, XCB_GC_GRAPHICS_EXPOSURES, values);
  const auto cookie = xcb_get_window_attributes(c, Window);
  if (auto* attributes = xcb_get_window_attributes_reply(c, cookie, nullptr)) {
    const uint32_t mask[] = {attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE};
    xcb_change_window_attributes(c, Window, XCB_CW_EVENT_MASK, mask);
    free(attributes);
  }
  // Room for the request's own fields besides the pixels.
  MaxRequestBytes = xcb_get_maximum_request_length(c) * 4 - 64;
  QCoreApplication::instance()->installNativeEventFilter(this);
}

TX11Surface::~TX11Surface() {
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
  auto* c = static_cast<xcb_connection_t*>(Connection);
  xcb_free_gc(c, Gc);
  xcb_flush(c);
}

void TX11Surface::Scroll(const QRect& area, int dx, int dy) {
  const QRect to = area.translated(dx, dy).intersected(area);
  if (to.isEmpty()) return;
  const QRect from = to.translated(-dx, -dy);
  xcb_copy_area(static_cast<xcb_connection_t*>(Connection), Window, Window, Gc,
                static_cast<int16_t>(from.x()), static_cast<int16_t>(from.y()), static_cast<int16_t>(to.x()),
                static_cast<int16_t>(to.y()), static_cast<uint16_t>(to.width()),
                static_cast<uint16_t>(to.height()));
}

void TX11Surface::Put(const QImage& image, QPoint at) {
  if (image.isNull() || image.bytesPerLine() != image.width() * 4) return;
  auto* c = static_cast<xcb_connection_t*>(Connection);
  const qsizetype line = image.bytesPerLine();
  // In bands that each fit one request.
  const int rowsPerPut = std::max<int>(1, static_cast<int>(MaxRequestBytes / static_cast<uint32_t>(line)));
  for (int y = 0; y < image.height(); y += rowsPerPut) {
    const int rows = std::min(rowsPerPut, image.height() - y);
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, Window, Gc, static_cast<uint16_t>(image.width()),
                  static_cast<uint16_t>(rows), static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y() + y),
                  0, 24, static_cast<uint32_t>(rows * line), image.constScanLine(y));
  }
}

void TX11Surface::Flush() { xcb_flush(static_cast<xcb_connection_t*>(Connection)); }

bool TX11Surface::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const uint8_t type = event->response_type & 0x7F;
  if (type == XCB_NO_EXPOSURE)
    return static_cast<const xcb_no_exposure_event_t*>(message)->drawable == Window;
  if (type == XCB_VISIBILITY_NOTIFY) {
    const auto* seen = static_cast<const xcb_visibility_notify_event_t*>(message);
    if (seen->window != Window) return false;
    const bool covered = seen->state != XCB_VISIBILITY_UNOBSCURED;
    if (covered != Exposures) {
      Exposures = covered;
      const uint32_t values[] = {Exposures ? 1u : 0u};
      xcb_change_gc(static_cast<xcb_connection_t*>(Connection), Gc, XCB_GC_GRAPHICS_EXPOSURES, values);
    }
    // Scrolls made before this was known may have copied what something now over the window hid.
    if (covered && OnLost) OnLost();
    return false;  // Qt reads it too
  }
  if (type != XCB_GRAPHICS_EXPOSURE) return false;
  const auto* lost = static_cast<const xcb_graphics_exposure_event_t*>(message);
  if (lost->drawable != Window) return false;
  // The last of a series: the view is shown again once for all of them.
  if (lost->count == 0 && OnLost) OnLost();
  return true;
}

}  // namespace tavlin

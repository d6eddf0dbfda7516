#include "platform/qt/qt_device_context.h"

#include <cstring>

#include "platform/qt/qt_fonts.h"

namespace tavlin {

TChineseTextDrawer& TQtDrawerCache::For(const TLogFont& font) {
  auto key = std::make_tuple(font.FaceName, font.Height, font.Width);
  auto& drawer = Drawers[key];
  if (!drawer)
    drawer = std::make_unique<TChineseTextDrawer>(FontFromLog(font), ChineseFont(), std::max(1, font.Width),
                                                  std::max(1, font.Height + 4), Text, Background);
  return *drawer;
}

TQtDeviceContext::TQtDeviceContext(QImage& image, const QRegion& clip, TQtDrawerCache& drawers)
    : Image(image), Drawers(drawers) {
  const QRegion inside = clip.intersected(image.rect());
  for (const QRect& r : inside) Clip.push_back(r);
  Bounds = inside.boundingRect();
  // One detach for the whole paint; the cells are then written through the raw pixels.
  Bits = image.isNull() ? nullptr : image.bits();
  Line = image.bytesPerLine();
}

void TQtDeviceContext::EnumFonts(std::string_view faceName, const TEnumFontsProc& proc) {
  for (const TQtFont& f : EnumerateFixedFonts(QString::fromUtf8(faceName.data(), static_cast<int>(faceName.size()))))
    proc(f.Log);
}

TFontHandle TQtDeviceContext::CreateFontIndirect(const TLogFont& font) {
  Fonts[NextFont] = font;
  return NextFont++;
}

TFontHandle TQtDeviceContext::SelectObject(TFontHandle font) {
  const TFontHandle before = Selected;
  Selected = font;
  return before;
}

void TQtDeviceContext::DeleteObject(TFontHandle font) {
  if (font != Selected) Fonts.erase(font);
}

void TQtDeviceContext::SetWindowOrg(int orgX, int orgY) {
  OrgX = orgX;
  OrgY = orgY;
}

TChineseTextDrawer& TQtDeviceContext::Drawer() {
  auto it = Fonts.find(Selected);
  if (it != Fonts.end()) return Drawers.For(it->second);
  // The device context's own font: the terminal's fixed font.
  static const TLogFont fallback = [] {
    auto fonts = EnumerateFixedFonts(QStringLiteral("Courier"));
    return fonts.empty() ? TLogFont{12, 8, 400, true, "monospace"} : fonts.front().Log;
  }();
  return Drawers.For(fallback);
}

void TQtDeviceContext::Blit(const QImage& cell, int x, int y) {
  ++CellsDrawn;
  const QRect target(x - OrgX, y - OrgY, cell.width(), cell.height());
  if (!target.intersects(Bounds)) return;
  const uchar* cellBits = cell.constBits();
  const qsizetype cellLine = cell.bytesPerLine();
  for (const QRect& c : Clip) {
    const QRect r = target.intersected(c);
    if (r.isEmpty()) continue;
    const int sx = r.left() - target.left(), sy = r.top() - target.top();
    const size_t bytes = static_cast<size_t>(r.width()) * 4;
    const uchar* src = cellBits + sy * cellLine + sx * 4;
    uchar* dst = Bits + r.top() * Line + r.left() * 4;
    for (int row = 0; row < r.height(); ++row, src += cellLine, dst += Line) std::memcpy(dst, src, bytes);
  }
}

void TQtDeviceContext::TextOut(int x, int y, const Byte* text, int count) {
  TChineseTextDrawer& d = Drawer();
  for (int i = 0; i < count; ++i) Blit(d.Single(text[i]), x + i * d.CellWidth(), y);
}

int TQtDeviceContext::ChnTextOut(int x, int y, const Byte* text, int count) {
  TChineseTextDrawer& d = Drawer();
  d.Layout(text, count, [&](const QImage& cell, int index) { Blit(cell, x + index * d.CellWidth(), y); });
  return 1;
}

void TQtDeviceContext::InvertRect(const TRect& rect) {
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
  const QRect target(QPoint(rect.Left - OrgX, rect.Top - OrgY), QPoint(rect.Right - OrgX - 1, rect.Bottom - OrgY - 1));
  for (const QRect& c : Clip) {
    const QRect r = target.intersected(c);
    for (int row = r.top(); row <= r.bottom() && !r.isEmpty(); ++row) {
      auto* px = reinterpret_cast<uint32_t*>(Bits + row * Line) + r.left();
      for (int i = 0; i < r.width(); ++i) px[i] ^= 0x00FFFFFFu;
    }
  }
}

}  // namespace tavlin

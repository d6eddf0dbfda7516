#include "platform/qt/qt_cell_text.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/qt/qt_fonts.h"

namespace tavlin {

namespace {

// U+2500 to U+257F: the arms of each light and heavy line character, two bits each (left, right,
// up, down; 1 light, 2 heavy); 0 for the dashed, double, rounded and diagonal ones, which the font
// draws. Made from the characters' Unicode names.
constexpr std::array<uint8_t, 128> BoxTable = {
    0x50, 0xA0, 0x05, 0x0A, 0,    0,    0,    0,    0,    0,    0,    0,    0x11, 0x21, 0x12, 0x22,
    0x41, 0x81, 0x42, 0x82, 0x14, 0x24, 0x18, 0x28, 0x44, 0x84, 0x48, 0x88, 0x15, 0x25, 0x19, 0x16,
    0x1A, 0x29, 0x26, 0x2A, 0x45, 0x85, 0x49, 0x46, 0x4A, 0x89, 0x86, 0x8A, 0x51, 0x91, 0x61, 0xA1,
    0x52, 0x92, 0x62, 0xA2, 0x54, 0x94, 0x64, 0xA4, 0x58, 0x98, 0x68, 0xA8, 0x55, 0x95, 0x65, 0xA5,
    0x59, 0x56, 0x5A, 0x99, 0x69, 0x96, 0x66, 0xA9, 0xA6, 0x9A, 0x6A, 0xAA, 0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0,    0,    0,    0,    0x40, 0x04, 0x10, 0x01, 0x80, 0x08, 0x20, 0x02, 0x60, 0x06, 0x90, 0x09,
};

QColor Rgb(uint32_t c) { return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | c)); }

// Whether every glyph the text is laid out in, from the font or Qt's fallbacks, is a real one.
bool AnyFontHas(const QString& text, const QFont& font) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.isEmpty()) return false;
  for (const QGlyphRun& run : runs)
    for (quint32 glyph : run.glyphIndexes())
      if (glyph == 0) return false;
  return true;
}

}  // namespace

bool TQtCellGlyphs::BoxArms(char32_t ch, TArms& arms) {
  if (ch < 0x2500 || ch >= 0x2580) return false;
  const uint8_t packed = BoxTable[ch - 0x2500];
  if (packed == 0) return false;
  arms = {static_cast<uint8_t>(packed >> 6), static_cast<uint8_t>((packed >> 4) & 3),
          static_cast<uint8_t>((packed >> 2) & 3), static_cast<uint8_t>(packed & 3)};
  return true;
}

TQtCellGlyphs::TQtCellGlyphs(const QFont& fixedFont, const QFont& chineseFont, int cellWidth, int cellHeight,
                             double ratio)
    : Fixed(fixedFont),
      Chinese(chineseFont),
      CellW(std::max(1, cellWidth)),
      CellH(std::max(1, cellHeight)),
      X{CellW, TCellScale::DeviceSize(CellW, ratio)},
      Y{CellH, TCellScale::DeviceSize(CellH, ratio)},
      Ratio(ratio) {
  Chinese.setPixelSize(ChinesePixelSize(CellW, CellH));
}

TQtCellGlyphs::TEntry& TQtCellGlyphs::Entry(char32_t ch, const TCellStyle& style, int cells) {
  const TKey key{ch, style.Fg, style.Bg, style.Strokes, static_cast<uint8_t>(cells)};
  auto it = Cache.find(key);
  if (it != Cache.end()) return it->second;
  if (Cache.size() >= Kept) Cache.clear();
  TEntry& entry = Cache[key];
  entry.Image = Render(ch, style, cells);
  entry.Pixels = {entry.Image.constBits(), entry.Image.bytesPerLine()};
  ++Rendered;
  return entry;
}

const TChineseTextDrawer::TCellPixels& TQtCellGlyphs::Cell(char32_t ch, const TCellStyle& style, int cells) {
  return Entry(ch, style, cells).Pixels;
}

const QImage& TQtCellGlyphs::CellImage(char32_t ch, const TCellStyle& style, int cells) {
  return Entry(ch, style, cells).Image;
}

QImage TQtCellGlyphs::Render(char32_t ch, const TCellStyle& style, int cells) const {
  QImage image(X.Device * cells, Y.Device, QImage::Format_RGB32);
  image.fill(Rgb(style.Bg));
  const QColor fg = Rgb(style.Fg);
  TArms arms;
  if (BoxArms(ch, arms)) {
    DrawBox(image, arms, fg);
    return image;
  }
  QPainter p(&image);
  p.scale(Ratio, Ratio);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont font = cells == 2 ? Chinese : Fixed;
  if (style.Strokes & StrokeBold) font.setBold(true);
  if (style.Strokes & StrokeItalic) font.setItalic(true);
  const QFontMetricsF metrics(Fixed);
  const qreal width = CellW * cells;
  if (ch != U' ' && ch != 0) {
    const QString text = QString::fromUcs4(&ch, 1);
    p.setPen(fg);
    if (!AnyFontHas(text, font)) {
      // Nothing to draw it with: a hollow box, as the byte rows show a byte that is no character.
      const int inset = std::max(1, CellW / 6);
      p.drawRect(QRectF(inset, 2 + inset, width - 2 * inset - 1, CellH - 4 - 2 * inset - 1));
    } else if (cells == 2) {
      p.setFont(font);
      p.drawText(QRectF(0, 0, width, CellH), Qt::AlignCenter, text);
    } else {
      p.setFont(font);
      // Two pixels of the line box above the font's own height, as the byte rows draw it.
      p.drawText(QPointF(0, 2 + metrics.ascent()), text);
    }
  }
  const qreal line = std::max<qreal>(1, std::round(metrics.lineWidth()));
  const qreal baseline = 2 + metrics.ascent();
  if (style.Strokes & (StrokeUnderline | StrokeDoubleUnderline)) {
    const qreal under = std::min<qreal>(baseline + std::max<qreal>(1, metrics.underlinePos()), CellH - line);
    p.fillRect(QRectF(0, under, width, line), fg);
    if (style.Strokes & StrokeDoubleUnderline)
      p.fillRect(QRectF(0, std::min<qreal>(under + 2 * line, CellH - line), width, line), fg);
  }
  if (style.Strokes & StrokeStrike)
    p.fillRect(QRectF(0, baseline - std::max<qreal>(1, metrics.strikeOutPos()), width, line), fg);
  return image;
}

void TQtCellGlyphs::DrawBox(QImage& image, const TArms& arms, QColor color) const {
  // On device pixels: a light line one logical pixel thick, a heavy one two, through the middle
  // of the cell, each arm reaching the cell's edge so that neighbours join.
  const int w = image.width(), h = image.height();
  const auto thickness = [this](int weight) {
    return std::max(1, static_cast<int>(std::lround(Ratio * (weight == 2 ? 2 : 1))));
  };
  const int heaviest = thickness(std::max({arms.Left, arms.Right, arms.Up, arms.Down}));
  const int cx = (w - heaviest) / 2, cy = (h - heaviest) / 2;
  QPainter p(&image);
  const auto horizontal = [&](int from, int to, int weight) {
    const int t = thickness(weight);
    p.fillRect(from, cy + (heaviest - t) / 2, to - from, t, color);
  };
  const auto vertical = [&](int from, int to, int weight) {
    const int t = thickness(weight);
    p.fillRect(cx + (heaviest - t) / 2, from, t, to - from, color);
  };
  if (arms.Left) horizontal(0, cx + heaviest, arms.Left);
  if (arms.Right) horizontal(cx, w, arms.Right);
  if (arms.Up) vertical(0, cy + heaviest, arms.Up);
  if (arms.Down) vertical(cy, h, arms.Down);
}

}  // namespace tavlin

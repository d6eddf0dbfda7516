#include "platform/qt/qt_cell_text.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cmath>

#include "platform/qt/qt_fonts.h"
#include "platform/text/gb2312_codec.h"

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
  QFont deviceChinese = Chinese;
  deviceChinese.setPixelSize(
      std::max(1, static_cast<int>(std::lround(ChinesePixelSize(CellW, CellH) * ratio))));
  ChineseGlyphs = QRawFont::fromFont(deviceChinese, QFontDatabase::SimplifiedChinese);
  // The lines in logical pixels from the fixed font's metrics (two pixels of the line box above
  // its ascent), then on the device grid, each kept inside the cell.
  const QFontMetricsF m(Fixed);
  const int thick = std::max(1, static_cast<int>(std::lround(m.lineWidth() * Ratio)));
  const auto band = [&](double logicalTop) {
    const int top = std::clamp(static_cast<int>(std::lround(logicalTop * Ratio)), 0, Y.Device - thick);
    return TBand{top, thick};
  };
  const double baseline = 2 + m.ascent();
  Under = band(baseline + std::max<qreal>(1, m.underlinePos()));
  Under2 = TBand{std::min(Under.Top + 2 * thick, Y.Device - thick), thick};
  Struck = band(baseline - std::max<qreal>(1, m.strikeOutPos()));
}

TQtCellGlyphs::TEntry& TQtCellGlyphs::Entry(char32_t ch, uint8_t strokes, int cells) {
  const uint64_t key = KeyOf(ch, strokes, cells);
  if (Cache.size() >= Kept && !Cache.count(key)) Cache.clear();
  auto [it, fresh] = Cache.try_emplace(key);
  if (fresh) {
    it->second.Image = Render(ch, strokes, cells);
    it->second.Pixels = {it->second.Image.constBits(), it->second.Image.bytesPerLine()};
    ++Rendered;
  }
  return it->second;
}

const TQtCellGlyphs::TMask& TQtCellGlyphs::Mask(char32_t ch, uint8_t strokes, int cells) {
  return Entry(ch, strokes, cells).Pixels;
}

const QImage& TQtCellGlyphs::MaskImage(char32_t ch, uint8_t strokes, int cells) {
  return Entry(ch, strokes, cells).Image;
}

QImage TQtCellGlyphs::Render(char32_t ch, uint8_t strokes, int cells) const {
  // White on black, then the grey level is the coverage.
  QImage image(X.Device * cells, Y.Device, QImage::Format_RGB32);
  image.fill(Qt::black);
  TArms arms;
  if (BoxArms(ch, arms)) {
    DrawBox(image, arms);
  } else if (cells == 2 && !(strokes & (StrokeBold | StrokeItalic)) && RawWide(ch, image)) {
    return image;
  } else if (ch != U' ' && ch != 0) {
    QPainter p(&image);
    p.scale(Ratio, Ratio);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::white);
    QFont font = cells == 2 ? Chinese : Fixed;
    if (strokes & StrokeBold) font.setBold(true);
    if (strokes & StrokeItalic) font.setItalic(true);
    const QString text = QString::fromUcs4(&ch, 1);
    const qreal width = CellW * cells;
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
      p.drawText(QPointF(0, 2 + QFontMetricsF(Fixed).ascent()), text);
    }
  }
  return image.convertToFormat(QImage::Format_Grayscale8);
}

bool TQtCellGlyphs::WarmUp(int count) {
  // Rows 16 to 55 of GB2312: its 3755 common characters.
  constexpr int places = 40 * 94;
  static const TGb2312Codec codec;
  for (; count > 0 && WarmedUpTo < places; ++WarmedUpTo) {
    const auto ch =
        codec.Decode(static_cast<Byte>(0xB0 + WarmedUpTo / 94), static_cast<Byte>(0xA1 + WarmedUpTo % 94));
    if (!ch) continue;
    Mask(*ch, 0, 2);
    --count;
  }
  return WarmedUpTo < places;
}

bool TQtCellGlyphs::RawWide(char32_t ch, QImage& image) const {
  if (!ChineseGlyphs.isValid()) return false;
  const QList<quint32> glyphs = ChineseGlyphs.glyphIndexesForString(QString::fromUcs4(&ch, 1));
  if (glyphs.size() != 1 || glyphs[0] == 0) return false;
  QImage alpha = ChineseGlyphs.alphaMapForGlyph(glyphs[0], QRawFont::PixelAntialiasing);
  if (alpha.format() != QImage::Format_Alpha8) alpha = alpha.convertToFormat(QImage::Format_Alpha8);
  // Centred in the two cells as a centred line of text would be: the advance across, the font's
  // ascent and descent down, as the byte rows place their Chinese glyphs.
  const QRectF box = ChineseGlyphs.boundingRect(glyphs[0]);
  const qreal advance = ChineseGlyphs.advancesForGlyphIndexes(glyphs).value(0).x();
  const qreal lineHeight = ChineseGlyphs.ascent() + ChineseGlyphs.descent();
  const int left = static_cast<int>(std::lround((image.width() - advance) / 2 + box.x()));
  const int baseline =
      static_cast<int>(std::lround((image.height() - lineHeight) / 2 + ChineseGlyphs.ascent()));
  const int top = baseline + static_cast<int>(std::lround(box.y()));
  QImage out(image.size(), QImage::Format_Grayscale8);
  out.fill(0);
  for (int y = std::max(0, -top); y < alpha.height() && top + y < out.height(); ++y) {
    const uchar* from = alpha.constScanLine(y);
    uchar* to = out.scanLine(top + y);
    for (int x = std::max(0, -left); x < alpha.width() && left + x < out.width(); ++x) to[left + x] = from[x];
  }
  image = out;
  return true;
}

void TQtCellGlyphs::DrawBox(QImage& image, const TArms& arms) const {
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
    p.fillRect(from, cy + (heaviest - t) / 2, to - from, t, Qt::white);
  };
  const auto vertical = [&](int from, int to, int weight) {
    const int t = thickness(weight);
    p.fillRect(cx + (heaviest - t) / 2, from, t, to - from, Qt::white);
  };
  if (arms.Left) horizontal(0, cx + heaviest, arms.Left);
  if (arms.Right) horizontal(cx, w, arms.Right);
  if (arms.Up) vertical(0, cy + heaviest, arms.Up);
  if (arms.Down) vertical(cy, h, arms.Down);
}

}  // namespace tavlin

#include "platform/qt/chinese_text_drawer.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace tavlin {

int TCellScale::DeviceSize(int logical, double ratio) {
  // The small allowance keeps exact products (8 x 1.5) from falling a pixel short.
  return std::max(1, static_cast<int>(std::floor(logical * ratio + 1e-6)));
}

TChineseTextDrawer::TChineseTextDrawer(const QFont& fixedFont, const QFont& chineseFont, int cellWidth,
                                       int cellHeight, double ratio, QColor text, QColor background)
    : Fixed(fixedFont), Chinese(chineseFont),
      X{cellWidth, TCellScale::DeviceSize(cellWidth, ratio)},
      Y{cellHeight, TCellScale::DeviceSize(cellHeight, ratio)}, DeviceRatio(ratio), Text(text),
      Background(background), Pairs(94 * 94), PairState(94 * 94, TPairState::Unknown) {
  // Scaled to fit the two cells by the line height, at device pixels.
  const int logicalSize = std::max(6, std::min(2 * cellWidth, cellHeight - 2));
  Chinese.setPixelSize(std::max(1, static_cast<int>(std::lround(logicalSize * ratio))));
  ChineseGlyphs = QRawFont::fromFont(Chinese, QFontDatabase::SimplifiedChinese);
  // The mark for a high-bit byte that is no half of a GB2312 character: a hollow box, so the
  // user sees that something came that cannot be shown.
  ReplacementCell = NewCell(1);
  QPainter p(&ReplacementCell);
  p.scale(ratio, ratio);
  p.setPen(Text);
  const int inset = std::max(1, cellWidth / 6);
  p.drawRect(QRect(inset, 2 + inset, cellWidth - 2 * inset - 1, cellHeight - 4 - 2 * inset - 1));
}

QImage TChineseTextDrawer::NewCell(int cells) const {
  QImage cell(X.Device * cells, Y.Device, QImage::Format_RGB32);
  cell.fill(Background);
  return cell;
}

QImage TChineseTextDrawer::RenderSingle(Byte b) const {
  QImage cell = NewCell(1);
  if (IsBlank(b)) return cell;
  QPainter p(&cell);
  p.scale(DeviceRatio, DeviceRatio);
  p.setFont(Fixed);
  p.setPen(Text);
  const QFontMetrics m(Fixed);
  // Two pixels of the line box above the font's own height, two below.
  p.drawText(0, 2 + m.ascent(), QString(QChar(b)));
  return cell;
}

void TChineseTextDrawer::RenderPairAt(size_t at, Byte lead, Byte trail) {
  const auto ch = Codec.Decode(lead, trail);
  if (!ch) {
    PairState[at] = TPairState::None;
    return;
  }
  Pairs[at] = RenderPair(*ch);
  PairState[at] = TPairState::Glyph;
  ++Rendered;
}

// The glyph's coverage straight from the font, blended into the two cells by hand: laying the
// character out as text with a painter cost twenty times as much, and a session's first screens
// of Chinese draw thousands of characters for the first time.
QImage TChineseTextDrawer::RenderPair(char32_t ch) const {
  const QString text = QString::fromUcs4(&ch, 1);
  const QList<quint32> glyphs = ChineseGlyphs.isValid() ? ChineseGlyphs.glyphIndexesForString(text) : QList<quint32>();
  if (glyphs.size() != 1 || glyphs[0] == 0) return RenderPairWithPainter(ch);
  QImage coverage = ChineseGlyphs.alphaMapForGlyph(glyphs[0], QRawFont::PixelAntialiasing);
  if (coverage.format() != QImage::Format_Alpha8) coverage = coverage.convertToFormat(QImage::Format_Alpha8);
  const QRectF box = ChineseGlyphs.boundingRect(glyphs[0]);
  const qreal advance = ChineseGlyphs.advancesForGlyphIndexes(glyphs).value(0).x();
  QImage cell = NewCell(2);
  // Centred in the two cells as a centred line of text would be: the advance across, the font's
  // ascent and descent down.
  const qreal lineHeight = ChineseGlyphs.ascent() + ChineseGlyphs.descent();
  const int left = static_cast<int>(std::lround((cell.width() - advance) / 2 + box.x()));
  const int baseline = static_cast<int>(std::lround((cell.height() - lineHeight) / 2 + ChineseGlyphs.ascent()));
  const int top = baseline + static_cast<int>(std::lround(box.y()));
  const QRgb fg = Text.rgb(), bg = Background.rgb();
  const int fr = qRed(fg), fgG = qGreen(fg), fb = qBlue(fg);
  const int br = qRed(bg), bgG = qGreen(bg), bb = qBlue(bg);
  for (int y = std::max(0, -top); y < coverage.height() && top + y < cell.height(); ++y) {
    const uchar* a = coverage.constScanLine(y);
    auto* out = reinterpret_cast<QRgb*>(cell.scanLine(top + y));
    for (int x = std::max(0, -left); x < coverage.width() && left + x < cell.width(); ++x) {
      const int k = a[x];
      if (k == 0) continue;
      out[left + x] = qRgb(br + (fr - br) * k / 255, bgG + (fgG - bgG) * k / 255, bb + (fb - bb) * k / 255);
    }
  }
  return cell;
}

QImage TChineseTextDrawer::RenderPairWithPainter(char32_t ch) const {
  QImage cell = NewCell(2);
  QPainter p(&cell);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setFont(Chinese);
  p.setPen(Text);
  p.drawText(cell.rect(), Qt::AlignCenter, QString::fromUcs4(&ch, 1));
  return cell;
}

}  // namespace tavlin

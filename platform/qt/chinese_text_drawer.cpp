#include "platform/qt/chinese_text_drawer.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/qt/qt_fonts.h"

namespace tavlin {

int TCellScale::DeviceSize(int logical, double ratio) {
  // The small allowance keeps exact products (8 x 1.5) from falling a pixel short.
  return std::max(1, static_cast<int>(std::floor(logical * ratio + 1e-6)));
}

TChineseTextDrawer::TChineseTextDrawer(const QFont& fixedFont, const QFont& chineseFont, int cellWidth,
                                       int cellHeight, double ratio, QColor text, QColor background)
    : Fixed(fixedFont),
      Chinese(chineseFont),
      X{cellWidth, TCellScale::DeviceSize(cellWidth, ratio)},
      Y{cellHeight, TCellScale::DeviceSize(cellHeight, ratio)},
      DeviceRatio(ratio),
      Text(text),
      Background(background),
      Pairs(94 * 94),
      PairBits(94 * 94),
      PairState(94 * 94, TPairState::Unknown),
      Coverage(94 * 94),
      Characters(94 * 94) {
  const QRgb fg = Text.rgb(), bg = Background.rgb();
  for (int k = 0; k < 256; ++k) {
    const auto mix = [k](int from, int to) { return from + (to - from) * k / 255; };
    Shades[static_cast<size_t>(k)] =
        qRgb(mix(qRed(bg), qRed(fg)), mix(qGreen(bg), qGreen(fg)), mix(qBlue(bg), qBlue(fg)));
  }
  // Scaled to fit the two cells by the line height, at device pixels.
  const int logicalSize = ChinesePixelSize(cellWidth, cellHeight);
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
  p.end();
  ReplacementPixels = {ReplacementCell.constBits(), ReplacementCell.bytesPerLine()};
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

namespace {

// The places of the table the warm-up takes, in order: rows 16 to 55 (the first level), then 1 to 9.
size_t WarmUpPlace(size_t k) {
  constexpr size_t firstLevel = 40 * 94;
  return k < firstLevel ? 15 * 94 + k : k - firstLevel;
}
constexpr size_t WarmUpPlaces = 49 * 94;

}  // namespace

bool TChineseTextDrawer::WarmUp(int count) {
  // The cells themselves while they take little memory (a few megabytes on an unscaled screen),
  // so a first draw is a blit; on a HiDPI screen, where they take four or nine times as much,
  // only the coverage, and the cell is made at the first draw.
  constexpr qsizetype readyCellsBudget = 8 << 20;
  const bool makeCells =
      static_cast<qsizetype>(WarmUpPlaces) * 2 * X.Device * Y.Device * 4 <= readyCellsBudget;
  for (; count > 0 && WarmedUpTo < WarmUpPlaces; ++WarmedUpTo) {
    const size_t at = WarmUpPlace(WarmedUpTo);
    if (PairState[at] != TPairState::Unknown) continue;
    if (makeCells)
      MakePairCell(at);
    else
      TakeCoverage(at);
    --count;
  }
  return WarmedUpTo < WarmUpPlaces;
}

// The glyph's coverage straight from the font, no text layout: laying the character out as text
// with a painter cost twenty times as much, and a session's first screens of Chinese draw thousands
// of characters for the first time.
void TChineseTextDrawer::TakeCoverage(size_t at) {
  const auto ch = Codec.Decode(static_cast<Byte>(0xA1 + at / 94), static_cast<Byte>(0xA1 + at % 94));
  if (!ch) {
    PairState[at] = TPairState::None;
    return;
  }
  Characters[at] = *ch;
  PairState[at] = TPairState::Covered;
  const QString text = QString::fromUcs4(&*ch, 1);
  const QList<quint32> glyphs =
      ChineseGlyphs.isValid() ? ChineseGlyphs.glyphIndexesForString(text) : QList<quint32>();
  if (glyphs.size() != 1 || glyphs[0] == 0) return;  // the cell is drawn with a painter instead
  TCoverage& cover = Coverage[at];
  cover.Alpha = ChineseGlyphs.alphaMapForGlyph(glyphs[0], QRawFont::PixelAntialiasing);
  if (cover.Alpha.format() != QImage::Format_Alpha8)
    cover.Alpha = cover.Alpha.convertToFormat(QImage::Format_Alpha8);
  const QRectF box = ChineseGlyphs.boundingRect(glyphs[0]);
  const qreal advance = ChineseGlyphs.advancesForGlyphIndexes(glyphs).value(0).x();
  // Centred in the two cells as a centred line of text would be: the advance across, the font's
  // ascent and descent down.
  const qreal lineHeight = ChineseGlyphs.ascent() + ChineseGlyphs.descent();
  cover.Left = static_cast<int>(std::lround((2 * X.Device - advance) / 2 + box.x()));
  const int baseline = static_cast<int>(std::lround((Y.Device - lineHeight) / 2 + ChineseGlyphs.ascent()));
  cover.Top = baseline + static_cast<int>(std::lround(box.y()));
}

void TChineseTextDrawer::MakePairCell(size_t at) {
  if (PairState[at] == TPairState::Unknown) TakeCoverage(at);
  if (PairState[at] != TPairState::Covered) return;
  TCoverage& cover = Coverage[at];
  if (cover.Alpha.isNull()) {
    Pairs[at] = RenderPairWithPainter(Characters[at]);
  } else {
    QImage& cell = SlabCells(at);
    const QImage& alpha = cover.Alpha;
    const int rows = std::min(alpha.height(), cell.height() - cover.Top);
    const int cols = std::min(alpha.width(), cell.width() - cover.Left);
    const int fromX = std::max(0, -cover.Left);
    const uchar* a = alpha.constBits();
    const qsizetype aLine = alpha.bytesPerLine();
    uchar* bits = cell.bits();
    const qsizetype cellLine = cell.bytesPerLine();
    for (int y = std::max(0, -cover.Top); y < rows; ++y) {
      const uchar* from = a + y * aLine;
      auto* out = reinterpret_cast<QRgb*>(bits + (cover.Top + y) * cellLine);
      // The cells start as background, which is shade 0: no test a pixel.
      for (int x = fromX; x < cols; ++x) out[cover.Left + x] = Shades[from[x]];
    }
  }
  cover = TCoverage();  // the cell has it now
  PairBits[at] = {Pairs[at].constBits(), Pairs[at].bytesPerLine()};
  PairState[at] = TPairState::Glyph;
  ++Rendered;
}

QImage& TChineseTextDrawer::SlabCells(size_t at) {
  QImage& slab = Slabs[at / 94];
  if (slab.isNull()) {
    // The row's cells one under the other, so that each lies in one piece of memory.
    slab = QImage(2 * X.Device, 94 * Y.Device, QImage::Format_RGB32);
    slab.fill(Background);
  }
  // A view of the slab's pixels; the slab is never copied, so they stay where the view says.
  const qsizetype top = static_cast<qsizetype>(at % 94) * Y.Device * slab.bytesPerLine();
  Pairs[at] = QImage(slab.bits() + top, 2 * X.Device, Y.Device, slab.bytesPerLine(), QImage::Format_RGB32);
  return Pairs[at];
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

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
      SlotOf(94 * 94, -1) {
  // About two megabytes of ready cells, made as they are first drawn: enough for a screen of 60
  // lines of distinct characters (a megabyte was not, and Redraw blended half of them again each
  // time, twice the time); more than that is blended again from the coverage.
  constexpr qsizetype readyCellsBudget = 2 << 20;
  const qsizetype cellBytes = static_cast<qsizetype>(2) * X.Device * Y.Device * 4;
  const qsizetype slabs = std::max<qsizetype>(4, readyCellsBudget / (cellBytes * SlotsPerSlab));
  CellSlots = static_cast<int>(slabs) * SlotsPerSlab;
  SlotOwner.assign(static_cast<size_t>(CellSlots), -1);
  Slabs.resize(static_cast<size_t>(slabs));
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
  for (; count > 0 && WarmedUpTo < WarmUpPlaces; ++WarmedUpTo) {
    const size_t at = WarmUpPlace(WarmedUpTo);
    if (PairState[at] != TPairState::Unknown) continue;
    TakeCoverage(at);
    --count;
  }
  if (WarmedUpTo < WarmUpPlaces) return true;
  CoverageBits.shrink_to_fit();
  return false;
}

// The glyph's coverage straight from the font, no text layout: laying the character out as text
// with a painter cost twenty times as much, and a session's first screens of Chinese draw thousands
// of characters for the first time. Only the glyph's box is kept, packed, clipped to the two cells.
void TChineseTextDrawer::TakeCoverage(size_t at) {
  const auto ch = Codec.Decode(static_cast<Byte>(0xA1 + at / 94), static_cast<Byte>(0xA1 + at % 94));
  if (!ch) {
    PairState[at] = TPairState::None;
    return;
  }
  PairState[at] = TPairState::Covered;
  const QString text = QString::fromUcs4(&*ch, 1);
  const QList<quint32> glyphs =
      ChineseGlyphs.isValid() ? ChineseGlyphs.glyphIndexesForString(text) : QList<quint32>();
  if (glyphs.size() != 1 || glyphs[0] == 0) return;  // the cell is drawn with a painter instead
  QImage alpha = ChineseGlyphs.alphaMapForGlyph(glyphs[0], QRawFont::PixelAntialiasing);
  if (alpha.isNull()) return;  // a painter draws it, as for a glyph the font lacks
  if (alpha.format() != QImage::Format_Alpha8) alpha = alpha.convertToFormat(QImage::Format_Alpha8);
  const QRectF box = ChineseGlyphs.boundingRect(glyphs[0]);
  const qreal advance = ChineseGlyphs.advancesForGlyphIndexes(glyphs).value(0).x();
  // Centred in the two cells as a centred line of text would be: the advance across, the font's
  // ascent and descent down.
  const qreal lineHeight = ChineseGlyphs.ascent() + ChineseGlyphs.descent();
  int left = static_cast<int>(std::lround((2 * X.Device - advance) / 2 + box.x()));
  const int baseline = static_cast<int>(std::lround((Y.Device - lineHeight) / 2 + ChineseGlyphs.ascent()));
  int top = baseline + static_cast<int>(std::lround(box.y()));
  // What falls outside the two cells is never drawn: it is left out here.
  const int fromX = std::max(0, -left), fromY = std::max(0, -top);
  const int width = std::max(0, std::min(alpha.width(), 2 * X.Device - left) - fromX);
  const int height = std::max(0, std::min(alpha.height(), Y.Device - top) - fromY);
  TCoverage& cover = Coverage[at];
  cover.Drawn = true;
  if (width == 0 || height == 0) return;  // nothing of it shows: the cell is background
  left += fromX;
  top += fromY;
  cover.Offset = static_cast<uint32_t>(CoverageBits.size());
  cover.Width = static_cast<uint16_t>(width);
  cover.Height = static_cast<uint16_t>(height);
  cover.Left = static_cast<int16_t>(left);
  cover.Top = static_cast<int16_t>(top);
  for (int y = 0; y < height; ++y) {
    const uchar* from = alpha.constScanLine(fromY + y) + fromX;
    CoverageBits.insert(CoverageBits.end(), from, from + width);
  }
}

uchar* TChineseTextDrawer::TakeSlot(size_t at) {
  const int slot = NextSlot;
  NextSlot = (NextSlot + 1) % CellSlots;
  const int32_t owner = SlotOwner[static_cast<size_t>(slot)];
  if (owner >= 0) {
    // The oldest cell goes; its character is blended again when it is next drawn.
    SlotOf[static_cast<size_t>(owner)] = -1;
    PairBits[static_cast<size_t>(owner)] = {};
    Pairs[static_cast<size_t>(owner)] = QImage();
    PairState[static_cast<size_t>(owner)] = TPairState::Covered;
  }
  SlotOwner[static_cast<size_t>(slot)] = static_cast<int32_t>(at);
  SlotOf[at] = slot;
  QImage& slab = Slabs[static_cast<size_t>(slot / SlotsPerSlab)];
  // The cells one under the other, so that each lies in one piece of memory; a slab is made when
  // the ring first reaches it.
  if (slab.isNull()) slab = QImage(2 * X.Device, SlotsPerSlab * Y.Device, QImage::Format_RGB32);
  uchar* bits = slab.bits() + static_cast<qsizetype>(slot % SlotsPerSlab) * Y.Device * slab.bytesPerLine();
  PairBits[at] = {bits, slab.bytesPerLine()};
  return bits;
}

void TChineseTextDrawer::MakePairCell(size_t at) {
  if (PairState[at] == TPairState::Unknown) TakeCoverage(at);
  if (PairState[at] != TPairState::Covered) return;
  const TCoverage& cover = Coverage[at];
  if (!cover.Drawn) {
    auto [it, made] = Painted.try_emplace(at);
    if (made) {
      const auto ch = Codec.Decode(static_cast<Byte>(0xA1 + at / 94), static_cast<Byte>(0xA1 + at % 94));
      it->second = RenderPairWithPainter(*ch);
    }
    PairBits[at] = {it->second.constBits(), it->second.bytesPerLine()};
  } else {
    uchar* bits = TakeSlot(at);
    const qsizetype line = PairBits[at].Line;
    const QRgb background = Shades[0];
    for (int y = 0; y < Y.Device; ++y)
      std::fill_n(reinterpret_cast<QRgb*>(bits + y * line), 2 * X.Device, background);
    const uchar* a = CoverageBits.data() + cover.Offset;
    for (int y = 0; y < cover.Height; ++y, a += cover.Width) {
      auto* out = reinterpret_cast<QRgb*>(bits + (cover.Top + y) * line) + cover.Left;
      for (int x = 0; x < cover.Width; ++x) out[x] = Shades[a[x]];
    }
  }
  PairState[at] = TPairState::Glyph;
  ++Rendered;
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

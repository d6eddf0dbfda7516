#include "platform/qt/chinese_text_drawer.h"

#include <QFontMetrics>
#include <QPainter>

namespace tavlin {

TChineseTextDrawer::TChineseTextDrawer(const QFont& fixedFont, const QFont& chineseFont, int cellWidth,
                                       int cellHeight, QColor text, QColor background)
    : Fixed(fixedFont), Chinese(chineseFont), CellW(cellWidth), CellH(cellHeight), Text(text),
      Background(background) {
  // The mark for a high-bit byte that is no half of a GB2312 character: a hollow box, so the
  // user sees that something came that cannot be shown.
  ReplacementCell = NewCell(1);
  QPainter p(&ReplacementCell);
  p.setPen(Text);
  const int inset = std::max(1, CellW / 6);
  p.drawRect(QRect(inset, 2 + inset, CellW - 2 * inset - 1, CellH - 4 - 2 * inset - 1));
}

QImage TChineseTextDrawer::NewCell(int cells) const {
  QImage cell(CellW * cells, CellH, QImage::Format_RGB32);
  cell.fill(Background);
  return cell;
}

QImage TChineseTextDrawer::RenderSingle(Byte b) const {
  QImage cell = NewCell(1);
  if (IsBlank(b)) return cell;
  QPainter p(&cell);
  p.setFont(Fixed);
  p.setPen(Text);
  const QFontMetrics m(Fixed);
  // Two pixels of the line box above the font's own height, two below.
  p.drawText(0, 2 + m.ascent(), QString(QChar(b)));
  return cell;
}

QImage TChineseTextDrawer::RenderPair(char32_t ch) const {
  QImage cell = NewCell(2);
  QPainter p(&cell);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont font = Chinese;
  // Scaled to fit the two cells by the line height.
  font.setPixelSize(std::max(6, std::min(2 * CellW, CellH - 2)));
  p.setFont(font);
  p.setPen(Text);
  p.drawText(QRect(0, 0, 2 * CellW, CellH), Qt::AlignCenter, QString::fromUcs4(&ch, 1));
  return cell;
}

const QImage& TChineseTextDrawer::Single(Byte b) {
  if (b >= 0x80) return ReplacementCell;
  QImage& cell = Singles[b];
  if (cell.isNull()) cell = RenderSingle(b);
  return cell;
}

const QImage* TChineseTextDrawer::Pair(Byte lead, Byte trail) {
  const uint16_t key = static_cast<uint16_t>(lead << 8 | trail);
  auto it = Pairs.find(key);
  if (it == Pairs.end()) {
    const auto ch = Codec.Decode(lead, trail);
    it = Pairs.emplace(key, ch ? RenderPair(*ch) : QImage()).first;
  }
  return it->second.isNull() ? nullptr : &it->second;
}

}  // namespace tavlin

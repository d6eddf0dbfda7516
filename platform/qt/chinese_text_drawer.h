#pragma once
// The Chinese text drawer behind CHNTEXTOUT: a cache of pre-rendered cells, one per byte below 128
// and one per GB2312 pair (two cells wide), so drawing a line is a row of blits. A cell is the
// font's width by its height plus 4 (the terminal's line box), painted whole: glyph and background.
#include <QColor>
#include <QFont>
#include <QImage>
#include <array>
#include <unordered_map>

#include "core/bytes.h"
#include "platform/text/gb2312_codec.h"

namespace tavlin {

class TChineseTextDrawer {
 public:
  TChineseTextDrawer(const QFont& fixedFont, const QFont& chineseFont, int cellWidth, int cellHeight,
                     QColor text = Qt::black, QColor background = Qt::white);

  int CellWidth() const { return CellW; }
  int CellHeight() const { return CellH; }

  // One cell for a byte below 128 (a NUL is blank); a high byte gets the replacement mark.
  const QImage& Single(Byte b);
  // Two cells for a GB2312 pair, or nullptr when the pair is no GB2312 character.
  const QImage* Pair(Byte lead, Byte trail);
  const QImage& Replacement() const { return ReplacementCell; }

  // Bytes whose cell is all background: NUL, blank and the control bytes.
  static bool IsBlank(Byte b) { return b <= 32 || b == 127; }

  int PairsRendered() const { return static_cast<int>(Pairs.size()); }

 private:
  QImage NewCell(int cells) const;
  QImage RenderSingle(Byte b) const;
  QImage RenderPair(char32_t ch) const;

  QFont Fixed, Chinese;
  int CellW, CellH;
  QColor Text, Background;
  std::array<QImage, 128> Singles;
  QImage ReplacementCell;
  std::unordered_map<uint16_t, QImage> Pairs;  // a null image: not a GB2312 character
  TGb2312Codec Codec;
};

}  // namespace tavlin

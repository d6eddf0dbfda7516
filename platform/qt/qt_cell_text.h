#pragma once
// The cells of Unicode text as the ANSI emulation's screen holds them: one character in one or two
// cells, in a colour pair, bold, italic, underlined or struck. Each distinct cell is rendered once
// and kept, so a row is drawn as the byte rows are, a blit a cell. Narrow characters come from the
// terminal's fixed font, wide ones from the Chinese font, and either way from whatever font Qt
// falls back to for a character the face lacks (Big5's traditional characters, emoji where a font
// has them); a character no font has is a box. The light and heavy box-drawing characters, which
// the DEC line-drawing set arrives as, are drawn as lines on the cell grid, so that they join from
// cell to cell without the font's gaps.
#include <QFont>
#include <QImage>
#include <cstdint>
#include <unordered_map>

#include "platform/device_context.h"
#include "platform/qt/chinese_text_drawer.h"

namespace tavlin {

class TQtCellGlyphs {
 public:
  // cellWidth, cellHeight: the logical cell; ratio: device pixels per logical pixel.
  TQtCellGlyphs(const QFont& fixedFont, const QFont& chineseFont, int cellWidth, int cellHeight,
                double ratio);

  // The pixels of a character's cells (cells: 1 or 2) in a style; good until the next call.
  const TChineseTextDrawer::TCellPixels& Cell(char32_t ch, const TCellStyle& style, int cells);
  // The rendered image itself, for tests.
  const QImage& CellImage(char32_t ch, const TCellStyle& style, int cells);

  // Cells kept at most: past it the cache starts again (a screen of many colours stays well below).
  static constexpr std::size_t Kept = 8192;
  std::size_t Size() const { return Cache.size(); }
  int Rendered = 0;

  // Whether a character is drawn as lines: the arms it has, 0 none, 1 light, 2 heavy, in the order
  // left, right, up, down; none for a character the font draws.
  struct TArms {
    uint8_t Left = 0, Right = 0, Up = 0, Down = 0;
  };
  static bool BoxArms(char32_t ch, TArms& arms);

 private:
  struct TKey {
    char32_t Ch;
    uint32_t Fg, Bg;
    uint8_t Strokes, Cells;
    bool operator==(const TKey&) const = default;
  };
  struct THash {
    std::size_t operator()(const TKey& k) const {
      uint64_t h = (uint64_t{k.Ch} << 40) ^ (uint64_t{k.Fg} << 16) ^
                   (uint64_t{k.Bg} * 0x9E3779B97F4A7C15ull) ^ (uint64_t{k.Strokes} << 2) ^ k.Cells;
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  struct TEntry {
    QImage Image;
    TChineseTextDrawer::TCellPixels Pixels;
  };
  TEntry& Entry(char32_t ch, const TCellStyle& style, int cells);
  QImage Render(char32_t ch, const TCellStyle& style, int cells) const;
  void DrawBox(QImage& image, const TArms& arms, QColor color) const;

  QFont Fixed, Chinese;
  int CellW, CellH;
  TCellScale X, Y;
  double Ratio;
  std::unordered_map<TKey, TEntry, THash> Cache;
};

}  // namespace tavlin

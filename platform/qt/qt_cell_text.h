#pragma once
// The cells of Unicode text as the ANSI emulation's screen holds them: one character in one or two
// cells, in a colour pair, bold, italic, underlined or struck. Each glyph is rendered once, as its
// coverage of the cells, whatever its colours: a row is then drawn a cell at a time by blending the
// run's two colours through the coverage, which costs about a blit, however many colours a screen
// has. Narrow characters come from the terminal's fixed font, wide ones from the Chinese font, and
// either way from whatever font Qt falls back to for a character the face lacks (Big5's
// traditional characters, emoji where a font has them); a character no font has is a box. The
// light and heavy box-drawing characters, which the DEC line-drawing set arrives as, are drawn as
// lines on the cell grid, so that they join from cell to cell without the font's gaps.
#include <QFont>
#include <QImage>
#include <QRawFont>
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

  // A glyph's coverage of its cells (cells: 1 or 2), 0 to 255 a device pixel, in the face the
  // strokes name (bold, italic; the lines are not part of it); good while the glyphs live.
  struct TMask {
    const uchar* Bits = nullptr;
    qsizetype Line = 0;
  };
  const TMask& Mask(char32_t ch, uint8_t strokes, int cells);
  const QImage& MaskImage(char32_t ch, uint8_t strokes, int cells);

  // Where the lines of the strokes lie in a cell, in device rows: the first row and how many.
  struct TBand {
    int Top = 0, Height = 1;
  };
  TBand Underline() const { return Under; }
  TBand SecondUnderline() const { return Under2; }
  TBand Strike() const { return Struck; }

  // Takes up to count more of the common Chinese characters (GB2312's first level) ahead of need,
  // as the byte rows' drawer does in idle moments; false once all are taken.
  bool WarmUp(int count);

  // Glyphs kept at most (a few megabytes): past it the cache starts again, so a host sending every
  // character there is cannot make it grow without end.
  static constexpr std::size_t Kept = 1 << 15;
  std::size_t Size() const { return Cache.size(); }
  int Rendered = 0;

  // Whether a character is drawn as lines: the arms it has, 0 none, 1 light, 2 heavy, in the order
  // left, right, up, down; false for a character the font draws.
  struct TArms {
    uint8_t Left = 0, Right = 0, Up = 0, Down = 0;
  };
  static bool BoxArms(char32_t ch, TArms& arms);

 private:
  struct TEntry {
    QImage Image;
    TMask Pixels;
  };
  static uint64_t KeyOf(char32_t ch, uint8_t strokes, int cells) {
    return (uint64_t{ch} << 16) | (static_cast<uint64_t>(strokes & (StrokeBold | StrokeItalic)) << 8) |
           static_cast<uint64_t>(cells);
  }
  TEntry& Entry(char32_t ch, uint8_t strokes, int cells);
  QImage Render(char32_t ch, uint8_t strokes, int cells) const;
  void DrawBox(QImage& image, const TArms& arms) const;
  // A wide character's coverage straight from the Chinese font, without text layout (twenty times
  // cheaper, and a screen of Chinese draws thousands of characters for the first time); false when
  // the font lacks it.
  bool RawWide(char32_t ch, QImage& image) const;

  QFont Fixed, Chinese;
  QRawFont ChineseGlyphs;  // the Chinese font at device pixels
  int CellW, CellH;
  TCellScale X, Y;
  double Ratio;
  TBand Under, Under2, Struck;
  std::unordered_map<uint64_t, TEntry> Cache;
  int WarmedUpTo = 0;  // places of GB2312's first level taken
};

}  // namespace tavlin

#pragma once
// The Chinese text drawer behind CHNTEXTOUT: a cache of pre-rendered cells, one per byte below 128
// and one for each GB2312 pair (two cells wide) drawn lately, so drawing a line is a row of blits;
// the pairs' glyphs are kept as coverage, a byte a pixel, and blended into a cell when one is
// needed. A cell is the font's width by its height plus 4 (the terminal's line box), painted whole:
// glyph and background.
// Cells are rendered at device pixels, the logical cell times the screen's device pixel ratio, so
// text is as sharp on a HiDPI screen as the rest of the desktop.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRawFont>
#include <array>
#include <map>
#include <vector>

#include "core/bytes.h"
#include "platform/text/gb2312_codec.h"

namespace tavlin {

// One axis of the cell grid: a logical cell of Logical pixels is Device pixels on the screen. Cell
// boundaries map exactly, so cell-aligned drawing and scrolling by whole cells stay on the grid at
// any ratio; a point inside a cell maps in proportion.
struct TCellScale {
  int Logical = 1, Device = 1;
  // The device size of a logical cell at a device pixel ratio: whole pixels, never more than the
  // exact size, so the rows that fit a client area still fit it on the screen.
  static int DeviceSize(int logical, double ratio);
  int Map(int v) const {
    if (Logical == Device) return v;
    const int q = v >= 0 ? v / Logical : -((Logical - 1 - v) / Logical);
    const int r = v - q * Logical;
    return q * Device + (r * Device + Logical / 2) / Logical;
  }
};

class TChineseTextDrawer {
 public:
  // Where a cell's pixels lie, for the device context's blits: found without a look into the
  // image's own record, which would be one more piece of memory a cell.
  struct TCellPixels {
    const uchar* Bits = nullptr;
    qsizetype Line = 0;
  };

  // cellWidth, cellHeight: the cell in logical pixels; ratio: device pixels per logical pixel.
  TChineseTextDrawer(const QFont& fixedFont, const QFont& chineseFont, int cellWidth, int cellHeight,
                     double ratio = 1, QColor text = Qt::black, QColor background = Qt::white);

  int CellWidth() const { return X.Logical; }
  int CellHeight() const { return Y.Logical; }
  const TCellScale& ScaleX() const { return X; }
  const TCellScale& ScaleY() const { return Y; }
  double Ratio() const { return DeviceRatio; }

  // One cell for a byte below 128 (a NUL is blank); a high byte gets the replacement mark.
  const QImage& Single(Byte b) {
    if (b >= 0x80) return ReplacementCell;
    QImage& cell = Singles[b];
    if (cell.isNull()) cell = RenderSingle(b);
    return cell;
  }
  // Two cells for a GB2312 pair, or nullptr when the pair is no GB2312 character. The image (and a
  // copy of it) shows the drawer's own pixels: it stays good while the next ReadyCells characters
  // are drawn, after which its place may go to another. Looked up by the pair's place in the code
  // table: this runs for every pair of every line drawn.
  const QImage* Pair(Byte lead, Byte trail) {
    const TCellPixels* cell = PairPixels(lead, trail);
    if (!cell) return nullptr;
    const size_t at = Place(lead, trail);
    if (Pairs[at].constBits() != cell->Bits)
      Pairs[at] = QImage(cell->Bits, 2 * X.Device, Y.Device, cell->Line, QImage::Format_RGB32);
    return &Pairs[at];
  }
  // Takes up to count more characters from the font ahead of need: the symbols and the first level
  // of GB2312 (its 3755 common characters), which is most of what Chinese text uses. Only their
  // coverage is kept, a byte a pixel of the glyph's own box: a character's first draw is then a
  // blend of it, not a rendering. False once all are taken.
  bool WarmUp(int count);
  const QImage& Replacement() const { return ReplacementCell; }
  // The same cells' pixels.
  const TCellPixels& SinglePixels(Byte b) {
    if (b >= 0x80) return ReplacementPixels;
    if (!SingleBits[b].Bits) {
      const QImage& cell = Single(b);
      SingleBits[b] = {cell.constBits(), cell.bytesPerLine()};
    }
    return SingleBits[b];
  }
  const TCellPixels* PairPixels(Byte lead, Byte trail) {
    if (lead < 0xA1 || trail < 0xA1 || lead == 0xFF || trail == 0xFF) return nullptr;
    const size_t at = Place(lead, trail);
    if (PairState[at] != TPairState::Glyph && PairState[at] != TPairState::None) MakePairCell(at);
    return PairState[at] == TPairState::Glyph ? &PairBits[at] : nullptr;
  }
  const TCellPixels& ReplacementCellPixels() const { return ReplacementPixels; }

  // Bytes whose cell is all background: NUL, blank and the control bytes.
  static bool IsBlank(Byte b) { return b <= 32 || b == 127; }

  int PairsRendered() const { return Rendered; }

  // How many colour cells of pairs are kept at most: the characters drawn last. Those drawn before
  // are blended from their coverage again when they come back, which costs about what a cell's
  // copy does; all of GB2312's cells would take 10 MiB.
  int ReadyCells() const { return CellSlots; }

 private:
  // Unknown: not looked at; Covered: the glyph's coverage is taken, no cell holds it now; Glyph: a
  // cell shows it; None: no character of GB2312.
  enum class TPairState : uint8_t { Unknown, Covered, Glyph, None };
  // Where a glyph's coverage lies in the pool, and where in the two cells it goes.
  struct TCoverage {
    uint32_t Offset = 0;
    uint16_t Width = 0, Height = 0;
    int16_t Left = 0, Top = 0;
    bool Drawn = false;  // false: the font lacks the glyph, a painter draws the cell
  };
  static constexpr int SlotsPerSlab = 64;

  static size_t Place(Byte lead, Byte trail) {
    return static_cast<size_t>((lead - 0xA1) * 94 + (trail - 0xA1));
  }
  QImage NewCell(int cells) const;
  // A cell for place at: the next slot of the ring, taken from the character it held.
  uchar* TakeSlot(size_t at);
  QImage RenderSingle(Byte b) const;
  void TakeCoverage(size_t at);
  void MakePairCell(size_t at);
  QImage RenderPairWithPainter(char32_t ch) const;  // for a character the Chinese font lacks

  QFont Fixed, Chinese;
  QRawFont ChineseGlyphs;  // the Chinese font at device pixels: glyphs without text layout
  TCellScale X, Y;
  double DeviceRatio;
  QColor Text, Background;
  std::array<QImage, 128> Singles;
  std::array<TCellPixels, 128> SingleBits{};
  QImage ReplacementCell;
  TCellPixels ReplacementPixels;
  std::vector<QImage> Pairs;          // 94 rows of 94, by (lead - 0xA1) * 94 + (trail - 0xA1): views for Pair
  std::vector<TCellPixels> PairBits;  // the same places: the cell that shows each
  std::vector<TPairState> PairState;  // the same places
  std::vector<TCoverage> Coverage;    // the same places, once Covered
  std::vector<int32_t> SlotOf;        // the same places: the ring's slot holding the cell, or -1
  std::vector<uchar> CoverageBits;    // every glyph's coverage, one after the other
  std::map<size_t, QImage> Painted;   // cells of characters the Chinese font lacks, drawn once
  std::vector<QImage> Slabs;          // the ring's cells, SlotsPerSlab one under the other in each
  std::vector<int32_t> SlotOwner;     // by slot: the place whose cell it holds, or -1
  int CellSlots = 0;
  int NextSlot = 0;
  std::array<QRgb, 256> Shades{};  // background to text colour by coverage
  size_t WarmedUpTo = 0;           // in the warm-up order
  int Rendered = 0;
  TGb2312Codec Codec;
};

}  // namespace tavlin

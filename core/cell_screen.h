#pragma once
// A screen of cells, each a character with its width and attributes, for the emulations that draw a
// character in the cells its width gives it. Rows live in one block; a row map lets a scroll move
// row numbers rather than cells, and the map is a ring, so scrolling the whole screen moves only
// where it starts. Which rows changed is kept here, by every call that changes one.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tavlin {

// A colour as one word: the default, one of the 256 indexed colours, or direct RGB.
struct TCellColor {
  static constexpr uint32_t Default = 0;
  static constexpr uint32_t IndexedTag = 1u << 24;
  static constexpr uint32_t RgbTag = 2u << 24;
  static constexpr uint32_t Indexed(uint8_t index) { return IndexedTag | index; }
  static constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return RgbTag | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
  }
  static constexpr bool IsIndexed(uint32_t c) { return (c & 0xFF000000u) == IndexedTag; }
  static constexpr bool IsRgb(uint32_t c) { return (c & 0xFF000000u) == RgbTag; }
  static constexpr uint8_t Index(uint32_t c) { return static_cast<uint8_t>(c); }
};

enum TCellFlag : uint16_t {
  CellBold = 1 << 0,
  CellDim = 1 << 1,
  CellItalic = 1 << 2,
  CellUnderline = 1 << 3,
  CellDoubleUnderline = 1 << 4,
  CellBlink = 1 << 5,
  CellInverse = 1 << 6,
  CellInvisible = 1 << 7,
  CellStrike = 1 << 8,
};

// What the emulation draws with: colours and flags.
struct TCellAttrs {
  uint32_t Fg = TCellColor::Default;
  uint32_t Bg = TCellColor::Default;
  uint16_t Flags = 0;
  bool operator==(const TCellAttrs&) const = default;
};

// A wide character takes its cell and the one to its right, which holds WideRight.
enum class TCellWidth : uint8_t { WideRight = 0, Narrow = 1, Wide = 2 };

// 16 bytes: the character, the attributes laid out flat, the width.
struct TCell {
  char32_t Ch = U' ';
  uint32_t Fg = TCellColor::Default;
  uint32_t Bg = TCellColor::Default;
  uint16_t Flags = 0;
  TCellWidth Width = TCellWidth::Narrow;

  TCellAttrs Attrs() const { return {Fg, Bg, Flags}; }
  bool operator==(const TCell&) const = default;
  // A blank as erasing leaves it: a space with the colours of Attrs and no flags.
  static TCell Blank(const TCellAttrs& attrs) { return {U' ', attrs.Fg, attrs.Bg, 0, TCellWidth::Narrow}; }
};
static_assert(sizeof(TCell) == 16);

class TCellScreen {
 public:
  // Lines that leave the top of the screen by a scroll of a region that starts at row 0.
  using TScrolledOff = std::function<void(std::span<const TCell>)>;

  TCellScreen(int cols, int rows);

  int Cols() const { return ColCount; }
  int Rows() const { return RowCount; }
  std::span<const TCell> Row(int row) const { return {RowData(row), static_cast<size_t>(ColCount)}; }
  const TCell& At(int row, int col) const { return RowData(row)[col]; }
  // A row to change; the caller marks it with Touch.
  TCell* MutableRow(int row) { return RowData(row); }

  void SetScrolledOff(TScrolledOff callback) { ScrolledOff = std::move(callback); }

  // Damage: which rows changed since the last ClearDamage.
  void Touch(int row) { Damaged[static_cast<size_t>(row)] = 1; }
  void TouchRows(int first, int last);  // first..last inclusive
  bool RowDamaged(int row) const { return Damaged[static_cast<size_t>(row)] != 0; }
  bool AnyDamage() const;
  void ClearDamage();

  // Cells [from, to) of a row set to Blank; halves of wide characters cut by the range are blanked.
  void Erase(int row, int from, int to, const TCell& blank);
  void EraseRows(int first, int last, const TCell& blank);  // inclusive
  // Rows top..bottom (inclusive) move up (or down) by n, the rows opened filled with blank. Lines
  // leaving row 0 go to the scrolled-off callback.
  void ScrollUp(int top, int bottom, int n, const TCell& blank);
  void ScrollDown(int top, int bottom, int n, const TCell& blank);
  // n blanks put in at col, cells pushed off the end lost; or n cells taken out at col, blanks in at the
  // end.
  void InsertCells(int row, int col, int n, const TCell& blank);
  void DeleteCells(int row, int col, int n, const TCell& blank);
  // Writes one character of width 1 or 2 at col (col + 1 < Cols for a wide one), blanking the other
  // half of any wide character it covers part of.
  void Put(int row, int col, const TCell& cell);

  // Rows and columns cut or padded with blank at the bottom and the right; nothing reflows. The
  // first DropTop rows leave at the top instead (to the callback), the rest at the bottom.
  void Resize(int cols, int rows, int dropTop, const TCell& blank);

 private:
  // The row map's entry for a screen row: the ring read from MapStart.
  uint32_t& MapAt(int row) { return RowMap[MapIndex(row)]; }
  uint32_t MapAt(int row) const { return RowMap[MapIndex(row)]; }
  size_t MapIndex(int row) const {
    size_t at = MapStart + static_cast<size_t>(row);
    return at >= RowMap.size() ? at - RowMap.size() : at;
  }
  TCell* RowData(int row) { return Cells.data() + static_cast<size_t>(MapAt(row)) * ColCount; }
  const TCell* RowData(int row) const { return Cells.data() + static_cast<size_t>(MapAt(row)) * ColCount; }
  // Rows top..bottom of the map turned so that the one at top + shift comes to top.
  void RotateRows(int top, int bottom, int shift);
  // A whole row set to blank: copied from a row of blanks kept for the last blank asked for, which
  // costs far less than setting cell by cell on every scroll.
  void BlankRow(int row, const TCell& blank);
  // Halves left without their other half (at a cut) become blanks of their own attributes.
  void MendEdge(TCell* cells, int col);

  int ColCount;
  int RowCount;
  std::vector<TCell> Cells;
  std::vector<uint32_t> RowMap;  // screen row -> row of Cells, as a ring from MapStart
  size_t MapStart = 0;
  std::vector<uint32_t> Turned;  // RotateRows's room, kept for its capacity
  std::vector<uint8_t> Damaged;  // one flag a screen row
  std::vector<TCell> Blanks;     // a row of the last blank BlankRow wrote
  TScrolledOff ScrolledOff;
};

}  // namespace tavlin

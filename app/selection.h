#pragma once
// The mouse's selection over the screen's cells, in the buffer's rows and columns: a drag selects
// from the cell boundary where it started to the one under the pointer, a double-click a word and
// a triple-click a line, and dragging on extends by the same unit. A Chinese character is always
// selected whole. The window draws it, copies it and clears it; this is only where it lies.
#include <functional>
#include <optional>
#include <vector>

#include <span>

#include "core/cell_screen.h"
#include "core/screen_lines.h"
#include "platform/text/display_text.h"

namespace tavlin {

// A pointer position: a row of the buffer (0 is the top row) and a column in half cells (0 to twice
// the columns), so both the cell under the pointer and the nearest boundary between cells are known.
struct TSelectPoint {
  int Row = 0;
  int HalfCol = 0;
};

enum class TSelectUnit { Char, Word, Line };

// Where a selection lies: from FirstCol of FirstRow up to (not including) EndCol of LastRow.
struct TSelectRange {
  int FirstRow = 0, FirstCol = 0, LastRow = 0, EndCol = 0;
  int Cols = ScreenCols;  // the screen's columns, where a row's selection ends short of its last
  // The selected columns [from, to) of a row; from == to when the row has none.
  std::pair<int, int> ColumnsOn(int row) const;
  bool operator==(const TSelectRange&) const = default;
};

class TSelection {
 public:
  // The cells of a row as the window shows them; columns beyond the last cell are blanks.
  using TRowCells = std::function<std::vector<TDisplayCell>(int row)>;

  explicit TSelection(TRowCells cells) : CellsOf(std::move(cells)) {}

  // The screen's width in cells (today's 80; the ANSI emulation's any); what is selected goes.
  int Columns() const { return Cols; }
  void SetCols(int cols) {
    Cols = cols;
    Clear();
  }

  void Start(TSelectPoint at, TSelectUnit unit);
  void Extend(TSelectPoint to);
  void Clear() {
    Anchor.reset();
    Range.reset();
  }
  // Nothing selected: none started, or a click that has not moved off its boundary.
  bool Empty() const { return !Range; }
  const std::optional<TSelectRange>& Selected() const { return Range; }

 private:
  struct TCellSpan {
    int Row, Begin, End;  // columns [Begin, End) of Row
  };
  std::optional<TSelectRange> Compute(TSelectPoint to) const;
  TCellSpan WordAt(TSelectPoint at) const;

  TRowCells CellsOf;
  int Cols = ScreenCols;
  std::optional<TSelectPoint> Anchor;
  TSelectUnit Unit = TSelectUnit::Char;
  std::optional<TSelectRange> Range;
};

// What a double-click takes together: runs of word characters (letters, digits, Chinese and the
// characters of paths and addresses), runs of blanks, and a punctuation mark by itself.
enum class TCharClass { Blank, Word, Punctuation };
TCharClass ClassOf(const TDisplayCell& cell);

// A row of the ANSI emulation's cells as the selection reads them: a character a cell, a wide one
// over its two.
std::vector<TDisplayCell> DisplayCellsOf(std::span<const TCell> cells);

}  // namespace tavlin

/*
 * Edits a screen of cells through its row map: a scroll turns map entries and then blanks the rows
 * that opened, while erasing, inserting and deleting change the cells of one row in place. Such an
 * edit may cut a wide character, so MendEdge is then run at each boundary where that can happen.
 * Changed rows are marked as damaged and stay so until ClearDamage. Row numbers are used as given,
 * so callers keep them on the screen.
 */
#include "core/cell_screen.h"

#include <algorithm>
#include <cstring>

namespace tavlin {

TCellScreen::TCellScreen(int cols, int rows)
    : ColCount(std::max(cols, 1)),
      RowCount(std::max(rows, 1)),
      Cells(static_cast<size_t>(ColCount) * RowCount),
      RowMap(static_cast<size_t>(RowCount)),
      Damaged(static_cast<size_t>(RowCount), 1) {
  for (int r = 0; r < RowCount; ++r) RowMap[static_cast<size_t>(r)] = static_cast<uint32_t>(r);
}

void TCellScreen::BlankRow(int row, const TCell& blank) {
  // The size is compared first: it catches the empty vector at the start, before Blanks[0] is
  // read, and a new column count after Resize.
  if (Blanks.size() != static_cast<size_t>(ColCount) || Blanks[0] != blank)
    Blanks.assign(static_cast<size_t>(ColCount), blank);
  std::memcpy(static_cast<void*>(RowData(row)), Blanks.data(), sizeof(TCell) * static_cast<size_t>(ColCount));
}

void TCellScreen::TouchRows(int first, int last) {
  if (first > last) return;
  std::memset(Damaged.data() + first, 1, static_cast<size_t>(last - first + 1));
}

bool TCellScreen::AnyDamage() const {
  return std::find(Damaged.begin(), Damaged.end(), uint8_t{1}) != Damaged.end();
}

void TCellScreen::ClearDamage() { std::fill(Damaged.begin(), Damaged.end(), uint8_t{0}); }

// Checks the boundary between col - 1 and col from both sides: a right half at col without its
// left, then a left half at col - 1 without its right. col may be 0 or ColCount, where one side
// has no cell.
void TCellScreen::MendEdge(TCell* cells, int col) {
  if (col < ColCount && cells[col].Width == TCellWidth::WideRight &&
      (col == 0 || cells[col - 1].Width != TCellWidth::Wide))
    cells[col] = TCell::Blank(cells[col].Attrs());
  if (col > 0 && cells[col - 1].Width == TCellWidth::Wide &&
      (col >= ColCount || cells[col].Width != TCellWidth::WideRight))
    cells[col - 1] = TCell::Blank(cells[col - 1].Attrs());
}

void TCellScreen::Erase(int row, int from, int to, const TCell& blankRef) {
  const TCell blank = blankRef;  // a copy: the fill need not read it again for every cell
  from = std::clamp(from, 0, ColCount);
  to = std::clamp(to, from, ColCount);
  TCell* cells = RowData(row);
  std::fill(cells + from, cells + to, blank);
  MendEdge(cells, from);
  MendEdge(cells, to);
  Touch(row);
}

void TCellScreen::EraseRows(int first, int last, const TCell& blank) {
  for (int r = first; r <= last; ++r) BlankRow(r, blank);
  TouchRows(first, last);
}

void TCellScreen::RotateRows(int top, int bottom, int shift) {
  const int count = bottom - top + 1;
  // A scroll by the full height becomes 0: no row survives it, so the order of the map does not
  // matter.
  shift %= count;
  if (shift == 0) return;
  if (top == 0 && bottom == RowCount - 1) {  // the whole screen: the ring starts further on
    // With 24 rows, MapStart 20 and shift 5, the sum 25 passes the end and the ring starts at 1.
    MapStart = MapIndex(shift);
    return;
  }
  if (shift == 1) {  // a line at a time within a region
    const uint32_t first = MapAt(top);
    for (int r = top; r < bottom; ++r) MapAt(r) = MapAt(r + 1);
    MapAt(bottom) = first;
    return;
  }
  Turned.resize(static_cast<size_t>(count));
  // Built aside, as writing in place would overwrite entries still to be read.
  for (int r = 0; r < count; ++r) Turned[static_cast<size_t>(r)] = MapAt(top + (r + shift) % count);
  for (int r = 0; r < count; ++r) MapAt(top + r) = Turned[static_cast<size_t>(r)];
}

void TCellScreen::ScrollUp(int top, int bottom, int n, const TCell& blank) {
  if (top > bottom || n <= 0) return;
  n = std::min(n, bottom - top + 1);
  // The callback must run before the turn and the blanking, while rows 0 to n - 1 still hold the
  // leaving lines.
  if (top == 0 && ScrolledOff)
    for (int r = 0; r < n; ++r) ScrolledOff(Row(r));
  RotateRows(top, bottom, n);
  for (int r = bottom - n + 1; r <= bottom; ++r) BlankRow(r, blank);
  TouchRows(top, bottom);
}

void TCellScreen::ScrollDown(int top, int bottom, int n, const TCell& blank) {
  if (top > bottom || n <= 0) return;
  n = std::min(n, bottom - top + 1);
  // Down by n is up by the rest: in a region of 5 rows, down by 2 is a shift of 3, which brings
  // the two lowest rows to the top to be blanked.
  RotateRows(top, bottom, bottom - top + 1 - n);
  for (int r = top; r < top + n; ++r) BlankRow(r, blank);
  TouchRows(top, bottom);
}

void TCellScreen::InsertCells(int row, int col, int n, const TCell& blank) {
  if (col < 0 || col >= ColCount || n <= 0) return;
  n = std::min(n, ColCount - col);
  TCell* cells = RowData(row);
  std::move_backward(cells + col, cells + ColCount - n, cells + ColCount);
  std::fill(cells + col, cells + col + n, blank);
  MendEdge(cells, col);
  MendEdge(cells, col + n);
  // The push may leave a left half in the last column with its right half lost.
  MendEdge(cells, ColCount);
  Touch(row);
}

void TCellScreen::DeleteCells(int row, int col, int n, const TCell& blank) {
  if (col < 0 || col >= ColCount || n <= 0) return;
  n = std::min(n, ColCount - col);
  TCell* cells = RowData(row);
  std::move(cells + col + n, cells + ColCount, cells + col);
  std::fill(cells + ColCount - n, cells + ColCount, blank);
  MendEdge(cells, col);
  MendEdge(cells, ColCount - n);
  Touch(row);
}

void TCellScreen::Put(int row, int col, const TCell& cell) {
  TCell* cells = RowData(row);
  const int end = col + (cell.Width == TCellWidth::Wide ? 2 : 1);
  // Both ends are mended before the cell is written, while the old widths can still be read. A
  // wide character put at 4 over one that starts at 5 blanks cell 6. The read of cells[end] relies
  // on no left half standing in the last column.
  if (cells[col].Width == TCellWidth::WideRight) cells[col - 1] = TCell::Blank(cells[col - 1].Attrs());
  if (cells[end - 1].Width == TCellWidth::Wide) cells[end] = TCell::Blank(cells[end].Attrs());
  cells[col] = cell;
  if (cell.Width == TCellWidth::Wide)
    cells[col + 1] = {0, cell.Fg, cell.Bg, cell.Flags, TCellWidth::WideRight};
  Touch(row);
}

void TCellScreen::Resize(int cols, int rows, int dropTop, const TCell& blank) {
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
  dropTop = std::clamp(dropTop, 0, RowCount);
  if (ScrolledOff)
    for (int r = 0; r < dropTop; ++r) ScrolledOff(Row(r));
  // Filled beside the old block, which is still read through the old map and column count; those
  // change only after the copy.
  std::vector<TCell> cells(static_cast<size_t>(cols) * rows, blank);
  const int kept = std::min(cols, ColCount);
  for (int r = 0; r < rows && r + dropTop < RowCount; ++r) {
    TCell* to = cells.data() + static_cast<size_t>(r) * cols;
    std::copy_n(RowData(r + dropTop), kept, to);
  }
  Cells = std::move(cells);
  ColCount = cols;
  RowCount = rows;
  // The copy laid the rows out in screen order, so the map starts again with each row at its own
  // number.
  RowMap.resize(static_cast<size_t>(rows));
  MapStart = 0;
  for (int r = 0; r < rows; ++r) RowMap[static_cast<size_t>(r)] = static_cast<uint32_t>(r);
  for (int r = 0; r < rows; ++r) MendEdge(RowData(r), ColCount);
  Damaged.assign(static_cast<size_t>(rows), 1);
}

}  // namespace tavlin

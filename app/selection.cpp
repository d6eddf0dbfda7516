/*
 * Turns pointer positions into the range of cells a selection covers. Start fixes the anchor and
 * the unit, and Extend computes the range afresh from that anchor, so dragging back shrinks it and
 * dragging past the anchor turns it round. Word selection grows over neighbours of one character
 * class. Rows are read through the CellsOf callback at that moment, so the range follows what the
 * row then holds.
 */
#include "app/selection.h"

#include <algorithm>
#include <cstring>

#include "core/utf8.h"

namespace tavlin {
namespace {

// Row first, so that min and max on these pairs give reading order.
std::pair<int, int> Pos(int row, int col) { return {row, col}; }

// The cell that covers column col of a row, or a blank one where the text has ended.
TDisplayCell CellAt(const std::vector<TDisplayCell>& cells, int col) {
  for (const TDisplayCell& cell : cells)
    if (cell.Col <= col && col < cell.Col + cell.Width) return cell;
  TDisplayCell blank;
  blank.Col = static_cast<int16_t>(col);
  blank.Utf8 = " ";
  return blank;
}

}  // namespace

TCharClass ClassOf(const TDisplayCell& cell) {
  if (cell.Delimiter) return TCharClass::Blank;
  std::size_t p = 0;
  // Bad UTF-8 counts as U+FFFD, which ends up a word character.
  const char32_t ch = cell.Utf8.empty() ? 0 : NextCodePoint(cell.Utf8, p).value_or(0xFFFD);
  if (ch == 0 || ch == ' ' || ch == '\t' || ch == 0x3000) return TCharClass::Blank;
  if (ch < 0x80) {
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))
      return TCharClass::Word;
    return std::strchr("_-./~:@%&?=+#", static_cast<int>(ch)) ? TCharClass::Word : TCharClass::Punctuation;
  }
  // Chinese punctuation and the full-width forms of ASCII punctuation stand apart; full-width
  // letters and digits are word characters.
  if (ch >= 0x3001 && ch <= 0x303F) return TCharClass::Punctuation;
  if (ch >= 0xFF01 && ch <= 0xFF5E) {
    // U+FF21, the full-width A, gives 0x20 + 0x21 = 0x41; the result is ASCII, so the recursion
    // goes one level deep.
    const char32_t ascii = ch - 0xFF01 + '!';
    TDisplayCell narrow;
    narrow.Utf8 = std::string(1, static_cast<char>(ascii));
    return ClassOf(narrow);
  }
  if ((ch >= 0x2000 && ch <= 0x206F) || (ch >= 0x2190 && ch <= 0x25FF)) return TCharClass::Punctuation;
  return TCharClass::Word;
}

std::vector<TDisplayCell> DisplayCellsOf(std::span<const TCell> cells) {
  std::vector<TDisplayCell> out;
  out.reserve(cells.size());
  for (std::size_t col = 0; col < cells.size(); ++col) {
    const TCell& cell = cells[col];
    // The left half already covers this column with its width of 2.
    if (cell.Width == TCellWidth::WideRight) continue;
    TDisplayCell shown;
    shown.Col = static_cast<int16_t>(col);
    shown.Width = cell.Width == TCellWidth::Wide ? 2 : 1;
    AppendUtf8(cell.Ch == 0 ? U' ' : cell.Ch, shown.Utf8);
    out.push_back(std::move(shown));
  }
  return out;
}

// From column 10 of row 2 to 5 of row 4 on 80 columns gives {10, 80}, {0, 80} and {0, 5}. An empty
// result is {0, 0} whatever the reason, so callers can compare rows directly.
std::pair<int, int> TSelectRange::ColumnsOn(int row) const {
  if (row < FirstRow || row > LastRow) return {0, 0};
  const int from = row == FirstRow ? FirstCol : 0;
  const int to = row == LastRow ? EndCol : Cols;
  return to > from ? std::pair{from, to} : std::pair{0, 0};
}

void TSelection::Start(TSelectPoint at, TSelectUnit unit) {
  Anchor = at;
  Unit = unit;
  Range = Compute(at);
}

void TSelection::Extend(TSelectPoint to) {
  if (Anchor) Range = Compute(to);
}

TSelection::TCellSpan TSelection::WordAt(TSelectPoint at) const {
  // HalfCol may be twice Cols at the right edge: with 80 columns, 160 / 2 = 80 is brought back to
  // column 79.
  const int col = std::clamp(at.HalfCol / 2, 0, Cols - 1);
  const std::vector<TDisplayCell> cells = CellsOf(at.Row);
  const TDisplayCell here = CellAt(cells, col);
  const TCharClass cls = ClassOf(here);
  int begin = here.Col, end = here.Col + here.Width;
  if (cls == TCharClass::Punctuation) return {at.Row, begin, end};
  while (begin > 0) {
    const TDisplayCell before = CellAt(cells, begin - 1);
    if (ClassOf(before) != cls) break;
    begin = before.Col;
  }
  while (end < Cols) {
    const TDisplayCell after = CellAt(cells, end);
    if (ClassOf(after) != cls) break;
    end = after.Col + after.Width;
  }
  return {at.Row, begin, end};
}

std::optional<TSelectRange> TSelection::Compute(TSelectPoint to) const {
  const TSelectPoint from = *Anchor;
  std::pair<int, int> lo, hi;
  switch (Unit) {
    case TSelectUnit::Line:
      lo = Pos(std::min(from.Row, to.Row), 0);
      hi = Pos(std::max(from.Row, to.Row), Cols);
      break;
    case TSelectUnit::Word: {
      const TCellSpan a = WordAt(from), b = WordAt(to);
      // Both whole words stay in, whichever way the drag goes.
      lo = std::min(Pos(a.Row, a.Begin), Pos(b.Row, b.Begin));
      hi = std::max(Pos(a.Row, a.End), Pos(b.Row, b.End));
      break;
    }
    case TSelectUnit::Char: {
      const auto boundary = [this](TSelectPoint p) {
        // Rounds to the nearest boundary: half columns 5 and 6 both give 3, 7 gives 4.
        return Pos(p.Row, std::clamp((p.HalfCol + 1) / 2, 0, Cols));
      };
      lo = std::min(boundary(from), boundary(to));
      hi = std::max(boundary(from), boundary(to));
      if (lo == hi) return std::nullopt;
      // A boundary inside a Chinese character moves out to take the character whole.
      if (lo.second < Cols) lo.second = CellAt(CellsOf(lo.first), lo.second).Col;
      // At column 0 nothing of this last row is taken, and there is no cell before it to widen
      // over.
      if (hi.second > 0) {
        const TDisplayCell last = CellAt(CellsOf(hi.first), hi.second - 1);
        hi.second = last.Col + last.Width;
      }
      break;
    }
  }
  return TSelectRange{lo.first, lo.second, hi.first, hi.second, Cols};
}

}  // namespace tavlin

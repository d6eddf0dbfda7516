#pragma once
// Text out of a screen of cells, as UTF-8, for Copy and the History: each character once, never
// half a wide one.

#include <span>
#include <string>

#include "core/cell_screen.h"

namespace tavlin {

// The characters of cells [from, to) of a row. A range that starts on the right half of a wide
// character or ends on its left half takes the whole character. Trailing blanks are left out when
// TrimRight is set (a line's end, as Copy and the History want it).
std::string CellRowText(std::span<const TCell> row, int from, int to, bool trimRight = true);
inline std::string CellRowText(std::span<const TCell> row) {
  return CellRowText(row, 0, static_cast<int>(row.size()));
}

}  // namespace tavlin

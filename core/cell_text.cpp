/*
 * Widens a range of cells to whole characters, trims its end if asked, and writes the rest as
 * UTF-8.
 */
#include "core/cell_text.h"

#include <algorithm>

#include "core/utf8.h"

namespace tavlin {

std::string CellRowText(std::span<const TCell> row, int from, int to, bool trimRight) {
  const int cols = static_cast<int>(row.size());
  from = std::clamp(from, 0, cols);
  to = std::clamp(to, from, cols);
  if (from > 0 && from < cols && row[static_cast<size_t>(from)].Width == TCellWidth::WideRight) --from;
  if (to > 0 && to < cols && row[static_cast<size_t>(to - 1)].Width == TCellWidth::Wide) ++to;
  // Colours are not looked at, so a space on a coloured background is trimmed too, whether it was
  // written or left by an erase.
  if (trimRight)
    while (to > from && row[static_cast<size_t>(to - 1)].Ch == U' ' &&
           row[static_cast<size_t>(to - 1)].Width == TCellWidth::Narrow)
      --to;
  std::string out;
  out.reserve(static_cast<size_t>(to - from));
  for (int c = from; c < to; ++c) {
    const TCell& cell = row[static_cast<size_t>(c)];
    if (cell.Width == TCellWidth::WideRight) continue;
    AppendUtf8(cell.Ch, out);
  }
  return out;
}

}  // namespace tavlin

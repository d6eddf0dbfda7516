#include "core/cell_text.h"

#include <algorithm>

namespace tavlin {

void AppendUtf8(std::string& out, char32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string CellRowText(std::span<const TCell> row, int from, int to, bool trimRight) {
  const int cols = static_cast<int>(row.size());
  from = std::clamp(from, 0, cols);
  to = std::clamp(to, from, cols);
  if (from > 0 && from < cols && row[static_cast<size_t>(from)].Width == TCellWidth::WideRight) --from;
  if (to > 0 && to < cols && row[static_cast<size_t>(to - 1)].Width == TCellWidth::Wide) ++to;
  if (trimRight)
    while (to > from && row[static_cast<size_t>(to - 1)].Ch == U' ' &&
           row[static_cast<size_t>(to - 1)].Width == TCellWidth::Narrow)
      --to;
  std::string out;
  out.reserve(static_cast<size_t>(to - from));
  for (int c = from; c < to; ++c) {
    const TCell& cell = row[static_cast<size_t>(c)];
    if (cell.Width == TCellWidth::WideRight) continue;
    AppendUtf8(out, cell.Ch);
  }
  return out;
}

}  // namespace tavlin

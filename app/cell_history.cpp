#include "app/cell_history.h"

#include <algorithm>

#include "core/utf8.h"

namespace tavlin {

void TCellHistory::Keep(std::span<const TCell> row) {
  if (Capacity_ == 0) return;
  std::string* line = nullptr;
  if (Lines.size() < Capacity_) {
    line = &Lines.emplace_back();
  } else {
    line = &Lines[Oldest];
    Oldest = Oldest + 1 == Lines.size() ? 0 : Oldest + 1;
  }
  // Trailing blanks left out, as the screen's text for Copy leaves them.
  std::size_t end = row.size();
  while (end > 0 && row[end - 1].Ch == U' ' && row[end - 1].Width == TCellWidth::Narrow) --end;
  // Written through a pointer into a buffer kept for it, then copied into the line's room: the loop
  // runs for every cell of every line that scrolls off.
  Buffer.resize(std::max(Buffer.size(), end * 4));
  char* out = Buffer.data();
  for (std::size_t c = 0; c < end; ++c) {
    const char32_t ch = row[c].Ch;
    if (row[c].Width == TCellWidth::WideRight) continue;
    if (ch < 0x80) {
      *out++ = static_cast<char>(ch);
    } else {
      std::string bytes;
      AppendUtf8(ch, bytes);
      for (char b : bytes) *out++ = b;
    }
  }
  line->assign(Buffer.data(), static_cast<std::size_t>(out - Buffer.data()));
  ++Kept_;
}

}  // namespace tavlin

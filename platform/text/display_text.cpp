#include "platform/text/display_text.h"

#include <array>
#include <cstring>
#include <string_view>

namespace tavlin {

namespace {

// Stored text holds printable bytes only, so a control byte written in place of the delimiters
// marks where the decoder found them. The decoder takes its decisions on the bytes in front of
// and behind a pair the same way in both modes, so the marks fall where HZ on sees delimiters.
constexpr Byte kMark = 1;

std::array<Byte, LineBytes> CopyText(const Byte* text) {
  std::array<Byte, LineBytes> copy{};
  const size_t length = strnlen(reinterpret_cast<const char*>(text), ScreenCols);
  std::memcpy(copy.data(), text, length);
  return copy;
}

}  // namespace

std::vector<TDisplayCell> TDisplayText::Cells(const Byte* text, const THzDelimiters& delimiters) const {
  std::array<Byte, LineBytes> shown = CopyText(text);
  std::array<Byte, LineBytes> marked = shown;
  DecodeHzLine(shown.data(), delimiters, false);
  THzDelimiters marking = delimiters;
  marking.DisplayFront = {kMark, kMark};
  marking.DisplayEnd = {kMark, kMark};
  DecodeHzLine(marked.data(), marking, true);

  std::vector<TDisplayCell> cells;
  const size_t length = strnlen(reinterpret_cast<const char*>(shown.data()), ScreenCols);
  const std::string_view bytes(reinterpret_cast<const char*>(shown.data()), length);
  for (size_t col = 0; col < length;) {
    TDisplayCell cell;
    cell.Col = static_cast<int16_t>(col);
    if (marked[col] == kMark) {
      cell.Delimiter = true;
      cell.Utf8 = static_cast<char>(shown[col]);
      ++col;
    } else {
      const size_t took = Glyphs.AppendGlyph(bytes.substr(col), cell.Utf8);
      cell.Width = static_cast<int8_t>(took);
      col += took;
    }
    cells.push_back(std::move(cell));
  }
  return cells;
}

std::string TDisplayText::Utf8(const Byte* text, const THzDelimiters& delimiters, int fromCol,
                               int toCol) const {
  std::string out;
  for (const TDisplayCell& cell : Cells(text, delimiters)) {
    if (cell.Col < fromCol || cell.Col >= toCol || cell.Delimiter) continue;
    out += cell.Utf8;
  }
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

}  // namespace tavlin

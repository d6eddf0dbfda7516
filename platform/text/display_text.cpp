#include "platform/text/display_text.h"

#include <array>
#include <cstring>
#include <optional>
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

// The byte that HZ doubles to quote it: the front delimiter's first, as the decoder counts it.
// A front of letters quotes nothing.
std::optional<Byte> QuotedByte(const THzDelimiters& delimiters) {
  const Byte b = delimiters.SystemFront[0];
  if (b == 0 || b >= 0x80 || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return std::nullopt;
  return b;
}

}  // namespace

std::vector<TDisplayCell> TDisplayText::Cells(const Byte* text, const THzDelimiters& delimiters,
                                              THzLineState state) const {
  std::array<Byte, LineBytes> shown = CopyText(text);
  std::array<Byte, LineBytes> marked = shown;
  DecodeHzLine(shown.data(), delimiters, false, state);
  THzDelimiters marking = delimiters;
  marking.DisplayFront = {kMark, kMark};
  marking.DisplayEnd = {kMark, kMark};
  DecodeHzLine(marked.data(), marking, true, state);
  const std::optional<Byte> quoted = QuotedByte(delimiters);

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
    } else if (quoted && shown[col] == *quoted && col + 1 < length && shown[col + 1] == *quoted &&
               marked[col + 1] != kMark) {
      // Bytes a run converted have their high bit, so two of these stand outside every run.
      cell.Width = 2;
      cell.Utf8 = static_cast<char>(*quoted);
      col += 2;
    } else {
      const size_t took = Glyphs.AppendGlyph(bytes.substr(col), cell.Utf8);
      cell.Width = static_cast<int8_t>(took);
      col += took;
    }
    cells.push_back(std::move(cell));
  }
  return cells;
}

std::string TDisplayText::Utf8(const Byte* text, const THzDelimiters& delimiters, int fromCol, int toCol,
                               THzLineState state) const {
  std::string out;
  for (const TDisplayCell& cell : Cells(text, delimiters, state)) {
    if (cell.Col < fromCol || cell.Col >= toCol || cell.Delimiter) continue;
    out += cell.Utf8;
  }
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

}  // namespace tavlin

/*
 * Checks the line count and cursor, then each line's terminator and inverse spans from the top row
 * down, and returns words for the first broken limit it meets.
 */
#include "core/screen_invariants.h"

#include <algorithm>

namespace tavlin {

std::string CheckScreenInvariants(const TScreenLines& lines) {
  if (lines.Count() != ScreenRows) return "line count " + std::to_string(lines.Count());
  if (lines.CurRow < 1 || lines.CurRow > ScreenRows) return "cursor row " + std::to_string(lines.CurRow);
  // 80 passes: a character stored in column 79 leaves the cursor there.
  if (lines.CurCol < 0 || lines.CurCol > ScreenCols) return "cursor column " + std::to_string(lines.CurCol);
  for (int row = 0; row < lines.Count(); ++row) {
    const TScreenLine& line = lines.At(row);
    // The search covers all 81 bytes, so a full line passes with its 0 at index 80.
    const auto end = std::find(line.Text().begin(), line.Text().end(), Byte{0});
    if (end == line.Text().end()) return "line " + std::to_string(row) + " has no terminator";
    int spans = 0;
    // Lets a first span start at column 0; a second one there fails, as 0 <= 0.
    int previousStart = -1;
    for (const TInverseSpan& span : line.Spans) {
      if (span.StartCol <= previousStart) return "line " + std::to_string(row) + " spans out of order";
      if (span.StartCol < 0 || span.StartCol > ScreenCols)
        return "line " + std::to_string(row) + " span start " + std::to_string(span.StartCol);
      previousStart = span.StartCol;
      if (++spans > LineBytes) return "line " + std::to_string(row) + " has over 81 spans";
    }
  }
  return {};
}

}  // namespace tavlin

#pragma once
// How many cells a character takes on a terminal screen: 2 for East Asian wide and full-width
// characters, 0 for combining marks and other characters drawn on the one before, 1 for the rest
// (also for code points no version of Unicode assigns). The tables behind it are generated at build
// time from glibc's wcwidth under C.UTF-8 (tools/char_width/), not written by hand.

#include <cstddef>
#include <cstdint>

namespace tavlin {

namespace char_width_table {
struct TRange {
  char32_t First;
  char32_t Last;
};
// Sorted, disjoint ranges; every code point below FirstNotNarrow takes one cell.
extern const TRange WideRanges[];
extern const size_t WideRangesCount;
extern const TRange ZeroRanges[];
extern const size_t ZeroRangesCount;
extern const char32_t FirstNotNarrow;
// The Basic Multilingual Plane, flat: code point c's width is two bits of the block
// BmpBlocks[BmpBlockOf[c >> 8]], at byte (c & 0xFF) / 4, bit c % 4 * 2.
extern const uint8_t BmpBlockOf[256];
extern const uint8_t BmpBlocks[][64];
}  // namespace char_width_table

// Past the BMP: the ranges searched.
int CharWidthAbove(char32_t c);

// Inline, as the printing of every non-ASCII character asks it.
inline int CharWidth(char32_t c) {
  using namespace char_width_table;
  if (c >= 0x10000) return CharWidthAbove(c);
  return BmpBlocks[BmpBlockOf[c >> 8]][(c & 0xFF) >> 2] >> (c % 4 * 2) & 3;
}

}  // namespace tavlin

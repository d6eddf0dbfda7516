#pragma once
// How many cells a character takes on a terminal screen: 2 for East Asian wide and full-width
// characters, 0 for combining marks and other characters drawn on the one before, 1 for the rest
// (also for code points no version of Unicode assigns). The table behind it is generated at build
// time from glibc's wcwidth under C.UTF-8 (tools/char_width/), not written by hand.

#include <cstddef>

namespace tavlin {

int CharWidth(char32_t c);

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
}  // namespace char_width_table

}  // namespace tavlin

/*
 * Looks a code point up by binary search, in the wide ranges first and then the zero-width ones;
 * in neither, it takes one cell.
 */
#include "core/char_width.h"

#include <algorithm>

namespace tavlin {

namespace {

bool InRanges(const char_width_table::TRange* ranges, size_t count, char32_t c) {
  const auto* end = ranges + count;
  // Only the range before the first one that starts after c can hold it.
  const auto* it = std::upper_bound(ranges, end, c, [](char32_t v, const auto& r) { return v < r.First; });
  return it != ranges && c <= (it - 1)->Last;
}

}  // namespace

int CharWidthAbove(char32_t c) {
  using namespace char_width_table;
  if (c < FirstNotNarrow) return 1;
  if (InRanges(WideRanges, WideRangesCount, c)) return 2;
  if (InRanges(ZeroRanges, ZeroRangesCount, c)) return 0;
  return 1;
}

}  // namespace tavlin

// The ANSI emulation's history: each line's text in UTF-8 (wide characters once, trailing blanks
// left out, attributes dropped), the oldest going at the capacity, and the count of all kept.
#include "app/cell_history.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavlin {
namespace {

std::vector<TCell> Row(std::u32string_view text, int cols = 8) {
  std::vector<TCell> row(static_cast<std::size_t>(cols));
  std::size_t col = 0;
  for (char32_t ch : text) {
    const bool wide = ch >= 0x1100;
    row[col] = {ch, TCellColor::Indexed(1), TCellColor::Default, CellBold,
                wide ? TCellWidth::Wide : TCellWidth::Narrow};
    if (wide) row[++col] = {ch, 0, 0, 0, TCellWidth::WideRight};
    ++col;
  }
  return row;
}

TEST(CellHistory, KeepsTheLinesTextUpToItsCapacityOldestFirst) {
  TCellHistory history(3);
  for (std::u32string_view line : {U"one", U"中a b", U" ", U"😀 x  ", U"last"}) history.Keep(Row(line));
  ASSERT_EQ(history.Count(), 3u);
  EXPECT_EQ(history.Kept(), 5u);
  EXPECT_EQ(history.Line(0), "");
  EXPECT_EQ(history.Line(1), "😀 x");
  EXPECT_EQ(history.Line(2), "last");
  // A line longer than those before it in the same slot of the ring.
  history.Keep(Row(U"a much longer line", 18));
  EXPECT_EQ(history.Line(2), "a much longer line");
  EXPECT_EQ(history.Line(0), "😀 x");
}

TEST(CellHistory, CapacityZeroKeepsNothing) {
  TCellHistory history(0);
  history.Keep(Row(U"gone"));
  EXPECT_EQ(history.Count(), 0u);
  EXPECT_EQ(history.Kept(), 0u);
}

}  // namespace
}  // namespace tavlin

// Where a selection lies for drags, double-clicks and triple-clicks over lines of ASCII and HZ.
#include <gtest/gtest.h>

#include "app/selection.h"

namespace tavlin {
namespace {

// Row 0: "ab ~{VPND~} cd": a b at 0, 1; the delimiters at 3, 4 and 9, 10; 中 at 5-6, 文 at 7-8;
// c d at 12, 13.
const std::vector<std::string> Rows = {
    "ab ~{VPND~} cd",
    "path/to/file.txt, x=(1)",
    "~{VP!\"ND~}",  // 中、文
    "",
};

// Each test gets its own selection, fed by a callback with the rows above, so a case can be
// checked by counting characters in Rows.
class SelectionTest : public ::testing::Test {
 protected:
  // The buffer starts zeroed, so a short row is followed by NULs, and a row past the end of Rows
  // is all NULs. The copy has no bound of its own: an entry of Rows must fit in LineBytes, and row
  // must not be negative.
  TSelection Sel{[this](int row) {
    std::array<Byte, LineBytes> text{};
    if (row < static_cast<int>(Rows.size())) std::copy(Rows[row].begin(), Rows[row].end(), text.begin());
    return Display.Cells(text.data(), THzDelimiters{});
  }};
  // Declared after Sel and so built after it; the callback above may use it only once the fixture
  // is complete.
  TDisplayText Display;
};

// Points in cells: a pointer on the left half of a cell (2 * col) or its right half (2 * col + 1).
TSelectPoint Left(int row, int col) { return {row, 2 * col}; }
TSelectPoint Right(int row, int col) { return {row, 2 * col + 1}; }

struct TSelectCase {
  const char* Name;
  TSelectUnit Unit;
  TSelectPoint From, To;
  // Columns count from 0 and the end column is exclusive; nullopt stands for an empty selection.
  std::optional<TSelectRange> Expected;
};

// In Char cases a point goes to the nearest cell boundary, then outwards if that splits a Chinese
// character. Right(0, 5) is half-cell 11, boundary 6, inside the character at 5-6, so the
// selection starts at 5. Right(0, 0) and Left(0, 1) are half-cells 1 and 2, both boundary 1, hence
// nothing is selected.
TEST_F(SelectionTest, DragsAndClicksSelectWholeCellsWordsAndLines) {
  const std::vector<TSelectCase> cases = {
      {"a click selects nothing", TSelectUnit::Char, Left(0, 1), Left(0, 1), std::nullopt},
      {"a move within half a cell selects nothing", TSelectUnit::Char, Right(0, 0), Left(0, 1), std::nullopt},
      {"boundary to boundary", TSelectUnit::Char, Left(0, 0), Left(0, 2), TSelectRange{0, 0, 0, 2}},
      {"the right half of a cell is its end", TSelectUnit::Char, Left(0, 0), Right(0, 1),
       TSelectRange{0, 0, 0, 2}},
      {"backwards", TSelectUnit::Char, Left(0, 2), Left(0, 0), TSelectRange{0, 0, 0, 2}},
      {"into a Chinese character takes it whole", TSelectUnit::Char, Left(0, 0), Left(0, 6),
       TSelectRange{0, 0, 0, 7}},
      {"out of one too", TSelectUnit::Char, Right(0, 5), Left(0, 9), TSelectRange{0, 5, 0, 9}},
      {"within one character", TSelectUnit::Char, Right(0, 5), Right(0, 6), TSelectRange{0, 5, 0, 7}},
      {"over rows", TSelectUnit::Char, Left(0, 12), Left(1, 4), TSelectRange{0, 12, 1, 4}},
      {"over rows backwards", TSelectUnit::Char, Left(1, 4), Left(0, 12), TSelectRange{0, 12, 1, 4}},
      {"to the end of a row", TSelectUnit::Char, Left(3, 0), {3, 160}, TSelectRange{3, 0, 3, 80}},
      {"a word", TSelectUnit::Word, Left(0, 1), Left(0, 1), TSelectRange{0, 0, 0, 2}},
      {"Chinese between delimiters", TSelectUnit::Word, Right(0, 7), Right(0, 7), TSelectRange{0, 5, 0, 9}},
      {"a path is one word", TSelectUnit::Word, Left(1, 6), Left(1, 6), TSelectRange{1, 0, 1, 16}},
      {"punctuation alone", TSelectUnit::Word, Left(1, 16), Left(1, 16), TSelectRange{1, 16, 1, 17}},
      {"Chinese punctuation ends a word", TSelectUnit::Word, Left(2, 2), Left(2, 2),
       TSelectRange{2, 2, 2, 4}},
      {"the blanks after the text", TSelectUnit::Word, Left(0, 40), Left(0, 40), TSelectRange{0, 14, 0, 80}},
      {"word by word", TSelectUnit::Word, Left(0, 13), Left(1, 20), TSelectRange{0, 12, 1, 21}},
      {"word by word backwards", TSelectUnit::Word, Left(1, 1), Left(0, 5), TSelectRange{0, 5, 1, 16}},
      {"a line", TSelectUnit::Line, Left(1, 5), Left(1, 5), TSelectRange{1, 0, 1, 80}},
      {"lines upwards", TSelectUnit::Line, Left(2, 5), Left(0, 70), TSelectRange{0, 0, 2, 80}},
  };
  for (const TSelectCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Sel is shared by all cases, so Start has to replace whatever the previous case left
    // selected.
    Sel.Start(c.From, c.Unit);
    Sel.Extend(c.To);
    EXPECT_EQ(Sel.Selected(), c.Expected);
    EXPECT_EQ(Sel.Empty(), !c.Expected);
  }
}

TEST_F(SelectionTest, ADragThatComesBackToItsStartSelectsNothingAndClearEndsIt) {
  Sel.Start(Left(0, 1), TSelectUnit::Char);
  Sel.Extend(Left(1, 3));
  EXPECT_FALSE(Sel.Empty());
  // Coming back empties the selection but does not end the drag: the next Extend still measures
  // from column 1.
  Sel.Extend(Left(0, 1));
  EXPECT_TRUE(Sel.Empty());
  Sel.Extend(Left(0, 3));
  EXPECT_EQ(Sel.Selected(), (TSelectRange{0, 1, 0, 3}));
  Sel.Clear();
  Sel.Extend(Left(0, 5));  // no drag without a start
  EXPECT_TRUE(Sel.Empty());
}

// The pair is a half-open column range: the first row runs from its start column to 80, the last
// from 0 to its end column, and rows outside give the empty pair 0, 0.
TEST(SelectRange, ColumnsOfEachRow) {
  const TSelectRange r{1, 5, 3, 7};
  EXPECT_EQ(r.ColumnsOn(0), (std::pair{0, 0}));
  EXPECT_EQ(r.ColumnsOn(1), (std::pair{5, 80}));
  EXPECT_EQ(r.ColumnsOn(2), (std::pair{0, 80}));
  EXPECT_EQ(r.ColumnsOn(3), (std::pair{0, 7}));
  EXPECT_EQ(r.ColumnsOn(4), (std::pair{0, 0}));
  EXPECT_EQ((TSelectRange{2, 0, 3, 0}).ColumnsOn(3), (std::pair{0, 0}));  // ends at a row's start
}

}  // namespace
}  // namespace tavlin

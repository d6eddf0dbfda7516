// Screen lines as Copy and the history window give them: HZ runs as Chinese characters, the
// delimiters recognised as the window recognises them in HZ on, and left out of the text; "~~"
// outside the runs as "~", as HZ means it.
#include "platform/text/display_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tavlin {
namespace {

// The pointer reaches into s, so a string made from a literal in the call lasts just to the end of
// that full expression.
const Byte* Bytes(const std::string& s) { return reinterpret_cast<const Byte*>(s.c_str()); }

// From and To are columns with To left out: 2 to 4 of "abcdef" is "cd". A case without a State is
// a line that starts in ASCII with no pair broken by a wrap.
struct TTextCase {
  const char* Name;
  std::string Line;
  int From, To;
  std::string Utf8;
  THzLineState State{};
};

// "R;" is 0x52 0x3B, the GB2312 code 0x523B in its 7-bit form.
const std::string kOne = "\u4e00";  // R; in a run
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class DisplayTextTest : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so the tests below can count on a working
  // converter.
  void SetUp() override {
    if (!Text.Ready()) GTEST_SKIP() << "no GB2312 converter on this system";
  }
  TDisplayText Text;
  THzDelimiters Delimiters;
};

TEST_F(DisplayTextTest, LinesAndColumnRangesAsTheyRead) {
  // Tildes before a front pair off from the left: in "~~~{" two make one "~" and the third opens
  // the run, in "~~{" none is left to open it. Inside a run the bytes go by pairs instead, so
  // "!~~}" is the character "!~" and then the end "~}". The two long rows fill 80 columns exactly,
  // 3 + 76 + 1 and 2 + 76 + 2, so that their last column is the one the State speaks of.
  const TTextCase cases[] = {
      {"plain ASCII", "hello, world", 0, 80, "hello, world"},
      {"a run gives its characters, delimiters left out", "~{VPND~}", 0, 80, "\u4e2d\u6587"},
      {"text around a run", "a ~{VP~} b", 0, 80, "a \u4e2d b"},
      {"a run left open at the line end", "~{VPND", 0, 80, "\u4e2d\u6587"},
      {"a quoted front is text, its tilde one", "~~{VP", 0, 80, "~{VP"},
      {"a tilde before a run", "~~~{VP~}", 0, 80, "~\u4e2d"},
      {"two tildes before a run", "~~~~~{VP~}", 0, 80, "~~\u4e2d"},
      {"a doubled tilde in ASCII is one", "a~~b", 0, 80, "a~b"},
      {"an odd tilde stays", "~~~ x~y", 0, 80, "~~ x~y"},
      {"a doubled tilde after a run", "~{VP~}~~", 0, 80, "\u4e2d~"},
      {"tildes in a run are GB2312 text", "~{!~~}", 0, 80, "\u3013"},
      {"a row a wrap started in a run goes on in it",
       "R;R;~}x",
       0,
       80,
       kOne + kOne + "x",
       {{true, THzHalf::Nothing}}},
      {"a pair the wrap broke leaves a blank", "xR;~}", 0, 80, " " + kOne, {{true, THzHalf::Pair}}},
      {"a full row whose last pair the wrap broke",
       "x~{" + Repeat("R;", 38) + "R",
       0,
       80,
       "x" + Repeat(kOne, 38),
       {{}, false, true}},
      {"a last column written over is no pair",
       "~{" + Repeat("R;", 38) + "R}",
       0,
       80,
       Repeat(kOne, 38),
       {{}, true, false}},
      {"trailing blanks removed", "abc     ", 0, 80, "abc"},
      {"blank pairs in a run stay blanks", "~{VP  ND~}", 0, 80, "\u4e2d  \u6587"},
      {"columns from the middle", "abcdef", 2, 4, "cd"},
      {"a character counts from its first column", "~{VPND~}", 4, 80, "\u6587"},
      {"an empty line", "", 0, 80, ""},
  };
  for (const TTextCase& c : cases)
    EXPECT_EQ(Text.Utf8(Bytes(c.Line), Delimiters, c.From, c.To, c.State), c.Utf8) << c.Name;
}

TEST_F(DisplayTextTest, CellsCoverTheColumnsTheWindowDraws) {
  // Unlike Utf8, Cells keeps the delimiters, one flagged cell for each byte. The character takes
  // columns 3 and 4, so the next cell starts at 5.
  const auto cells = Text.Cells(Bytes("x~{VP~}"), Delimiters);
  // Must be an ASSERT: the loop and the indexes below would run past the end of a shorter result.
  ASSERT_EQ(cells.size(), 6u);
  const int cols[] = {0, 1, 2, 3, 5, 6};
  const int widths[] = {1, 1, 1, 2, 1, 1};
  const bool delimiters[] = {false, true, true, false, true, true};
  for (size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(cells[i].Col, cols[i]) << i;
    EXPECT_EQ(cells[i].Width, widths[i]) << i;
    EXPECT_EQ(cells[i].Delimiter, delimiters[i]) << i;
  }
  EXPECT_EQ(cells[3].Utf8, "\u4e2d");
  EXPECT_EQ(cells[1].Utf8 + cells[2].Utf8, "~{");
}

TEST_F(DisplayTextTest, ADoubledTildeIsOneCellOverBothColumns) {
  // Nine columns give seven cells: "a", the doubled tilde over 1 and 2, "~" and "{" at 3 and 4,
  // the character over 5 and 6, then "~" and "}".
  const auto cells = Text.Cells(Bytes("a~~~{VP~}"), Delimiters);
  ASSERT_EQ(cells.size(), 7u);
  EXPECT_EQ(cells[1].Col, 1);
  EXPECT_EQ(cells[1].Width, 2);
  EXPECT_EQ(cells[1].Utf8, "~");
  EXPECT_FALSE(cells[1].Delimiter);
  EXPECT_TRUE(cells[2].Delimiter) << "the even run leaves the front a delimiter";
  EXPECT_EQ(cells[4].Utf8, "\u4e2d");
}

TEST_F(DisplayTextTest, TheUsersDelimitersAreTheOnesLeftOut) {
  Delimiters.SystemFront = {'<', '<'};
  Delimiters.SystemEnd = {'>', '>'};
  // With other delimiters set, "~{" and "~}" are plain text and stay in the result.
  EXPECT_EQ(Text.Utf8(Bytes("<<VP>> ~{VP~}"), Delimiters), "\u4e2d ~{VP~}");
  Delimiters.SystemFront = {'#', '{'};
  Delimiters.SystemEnd = {'#', '}'};
  // The first two "#" become one and the third opens the run with "{", just as tildes do by
  // default.
  EXPECT_EQ(Text.Utf8(Bytes("a###{VP#}"), Delimiters), "a#\u4e2d")
      << "the front's first byte is what doubles";
  Delimiters.SystemFront = {'G', 'B'};
  EXPECT_EQ(Text.Utf8(Bytes("GG xGB"), Delimiters), "GG xGB") << "letters are never doubled";
}

TEST_F(DisplayTextTest, HighBytesWithoutAPartnerReadAsReplacement) {
  // 0xB0 is the last byte of the line, so no second half follows it.
  EXPECT_EQ(Text.Utf8(Bytes("a\xB0"), Delimiters), "a\uFFFD");
  // 0xD6 0xD0 is "VP" with the high bit set on both bytes, and needs no delimiters to be read as a
  // pair.
  EXPECT_EQ(Text.Utf8(Bytes("\xD6\xD0"), Delimiters), "\u4e2d") << "8-bit GB2312 as Off HZ hosts send it";
}

}  // namespace
}  // namespace tavlin

// The screen buffer: what each received byte does to the text and the cursor, the inverse spans, the
// erase operations and the Drawn flags that tell the painter what to draw.
#include <algorithm>
#include <string>

#include "tests/core/core_fixture.h"

namespace tavlin::testing {
namespace {

using ScreenBuffer = CoreFixture;

// Rows count from 1 in CurRow, TextOf and MoveTo, while Lines.At takes an index from 0, so row r
// is At(r - 1). CurCol counts from 0, so home is row 1, column 0.
TEST_F(ScreenBuffer, StartsWithSixtyEmptyUndrawnLinesAndTheCursorHome) {
  ASSERT_EQ(Lines.Count(), ScreenRows);
  for (int row = 1; row <= ScreenRows; ++row) {
    EXPECT_EQ(TextOf(row), "") << row;
    EXPECT_TRUE(Lines.At(row - 1).Spans.empty()) << row;
    EXPECT_EQ(Lines.At(row - 1).Drawn, 0) << row;
  }
  EXPECT_EQ(Lines.CurRow, 1);
  EXPECT_EQ(Lines.CurCol, 0);
}

// One run of bytes on row 1 that must stay on that row. Col may lie behind the end of Text, and it
// may be 80, the resting place at the margin, one past the last column, 79.
struct TPutCharCase {
  const char* Name;
  std::string Text;  // the cursor line before
  int Col;
  bool Wrap;
  std::string Bytes;
  std::string Expected;
  int ExpectedCol;
};

class PutCharOnOneLine : public CoreFixture, public ::testing::WithParamInterface<TPutCharCase> {};

TEST_P(PutCharOnOneLine, ChangesTheCursorLineAndColumn) {
  const TPutCharCase& c = GetParam();
  Modes.AutoWrap = c.Wrap;
  SetText(1, c.Text);
  MoveTo(1, c.Col);
  // PutChar returns true when the top line was dropped to make room, which must not happen on row
  // 1. The cast to Byte keeps bytes from 0x80 up positive where char is signed.
  for (char ch : c.Bytes) EXPECT_FALSE(Lines.PutChar(static_cast<Byte>(ch)));
  EXPECT_EQ(TextOf(1), c.Expected);
  EXPECT_EQ(Lines.CurCol, c.ExpectedCol);
  EXPECT_EQ(Lines.CurRow, 1);
  EXPECT_EQ(TextOf(2), "") << "nothing spills onto the next line";
}

const std::string k80(80, 'a');
const std::string k79(79, 'a');

// A tab goes to the next multiple of 8: 3 to 8, 8 to 16, 75 to 80. With the cursor inside or right
// at the end of the text it writes blanks up to there and cuts the rest; further right it just
// moves. Backspace steps left and blanks the character it lands on, without shortening the line.
// At column 80 without wrap a byte goes to column 79 and the cursor stays at 80; on "abc" that
// takes 76 blanks first, 3 + 76 + 1 = 80. The control code string needs its explicit length
// because it ends in a NUL.
INSTANTIATE_TEST_SUITE_P(
    ScreenBuffer, PutCharOnOneLine,
    ::testing::Values(TPutCharCase{"ReturnThenOverwrite", "abc", 3, false, "\rX", "Xbc", 1},
                      TPutCharCase{"InsideTheText", "abcdef", 2, false, "Z", "abZdef", 3},
                      TPutCharCase{"PastTheEndFillsBlanks", "abc", 10, false, "Z", "abc       Z", 11},
                      TPutCharCase{"HighBitBytesAreStoredAsReceived", "", 0, false, "\xb0\xa1\xff\x80",
                                   "\xb0\xa1\xff\x80", 4},
                      TPutCharCase{"TabOnEmptyLine", "", 0, false, "\t", "        ", 8},
                      TPutCharCase{"TabCutsTheRest", "abcdefghijkl", 3, false, "\t", "abc     ", 8},
                      TPutCharCase{"TabAtAMultipleOfEightWritesEight", "abcdefgh", 8, false, "\t",
                                   "abcdefgh        ", 16},
                      TPutCharCase{"TabPastTheEndMovesOnly", "abc", 5, false, "\t", "abc", 8},
                      TPutCharCase{"TabFromColumn75GoesTo80", std::string(75, 'x'), 75, false, "\t",
                                   std::string(75, 'x') + "     ", 80},
                      TPutCharCase{"TabAtColumn80ChangesNothing", k80, 80, false, "\t", k80, 80},
                      TPutCharCase{"TabAtColumn80OnShortLine", "abc", 80, false, "\t", "abc", 80},
                      TPutCharCase{"BackspaceInsideBlanks", "abcdef", 3, false, "\b", "ab def", 2},
                      TPutCharCase{"BackspaceOnLastCharacter", "abc", 3, false, "\b", "ab ", 2},
                      TPutCharCase{"BackspaceAtColumnZero", "abc", 0, false, "\b", "abc", 0},
                      TPutCharCase{"BackspacePastTheEndMovesOnly", "abc", 4, false, "\b", "abc", 3},
                      TPutCharCase{"DeleteActsAsBackspace", "abc", 1, false, "\x7f", " bc", 0},
                      TPutCharCase{"BackspaceFromColumn80", k80, 80, false, "\b", k79 + " ", 79},
                      TPutCharCase{"ControlCodesHaveNoEffect", "abc", 1, false,
                                   std::string("\x01\x02\x06\x0b\x0c\x0e\x1a\x1b\x1f\0", 10), "abc", 1},
                      TPutCharCase{"Column80WithoutWrapReplacesColumn79", k80, 80, false, "Z", k79 + "Z", 80},
                      TPutCharCase{"Column80WithoutWrapKeepsReplacing", k80, 80, false, "XYZ", k79 + "Z", 80},
                      TPutCharCase{"Column80OnShortLineWritesColumn79", "abc", 80, false, "Z",
                                   "abc" + std::string(76, ' ') + "Z", 80},
                      TPutCharCase{"FillingTheLastColumn", k79, 79, false, "Z", k79 + "Z", 80}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ScreenBuffer, BellSoundsTheDefaultAlertAndChangesNothing) {
  SetText(1, "abc");
  MoveTo(1, 2);
  EXPECT_FALSE(Lines.PutChar(7));
  // The list must hold exactly one entry, so a second beep for the same byte would fail here as
  // well as a wrong alert number.
  EXPECT_EQ(Bell.Beeps, std::vector<unsigned>{0});
  EXPECT_EQ(TextOf(1), "abc");
  EXPECT_EQ(Lines.CurCol, 2);
}

// Each row starts as "row N", so a line's origin shows where it went.
class LineInsertion : public CoreFixture {
 protected:
  // MarkAllDrawn comes after the texts are set, so a flag that is 0 later was cleared by the
  // operation under test.
  LineInsertion() {
    for (int row = 1; row <= ScreenRows; ++row) SetText(row, "row " + std::to_string(row));
    Lines.MarkAllDrawn();
  }
  bool Drawn(int row) const { return Lines.At(row - 1).Drawn != 0; }
};

// A line feed on rows 1 to 59 opens a line below the cursor and pushes the bottom line out. On row
// 60 the top line goes instead, and PutChar returns true.
struct TLineFeedCase {
  int Row;
  bool ExpectScrolled;
  int ExpectedRow;
  int FirstMoved;  // the first row that holds a line from one row further up (61: none)
};

class LineFeed : public LineInsertion, public ::testing::WithParamInterface<TLineFeedCase> {};

TEST_P(LineFeed, OpensAnEmptyLineBelowTheCursor) {
  const TLineFeedCase& c = GetParam();
  // Column 7 is there to show that a line feed keeps the column; the return to column 0 belongs to
  // '\r'.
  MoveTo(c.Row, 7);
  EXPECT_EQ(Lines.PutChar('\n'), c.ExpectScrolled);
  ASSERT_EQ(Lines.Count(), ScreenRows);
  EXPECT_EQ(Lines.CurRow, c.ExpectedRow);
  EXPECT_EQ(Lines.CurCol, 7);
  EXPECT_EQ(TextOf(c.ExpectedRow), "");
  EXPECT_TRUE(Lines.CursorLine().Spans.empty());
  EXPECT_FALSE(Drawn(c.ExpectedRow));
  for (int row = 1; row <= ScreenRows; ++row) {
    if (row == c.ExpectedRow) continue;
    // Works out which old row now stands here. For a line feed on row 10 the new line is row 11,
    // so row 12 holds "row 11" and row 9 is still "row 9". For one on row 60 all lines went up, so
    // row 59 holds "row 60".
    const int from = c.ExpectScrolled ? row + 1 : (row > c.ExpectedRow ? row - 1 : row);
    EXPECT_EQ(TextOf(row), "row " + std::to_string(from)) << "row " << row;
  }
}

// The painter moves no pixels when a line comes in above the bottom row, so every line that moved
// down must be drawn again; when the top line is dropped the window moves the pixels and the flags stay.
TEST_P(LineFeed, MarksTheLinesThatMovedDownUndrawn) {
  const TLineFeedCase& c = GetParam();
  MoveTo(c.Row, 0);
  Lines.PutChar('\n');
  for (int row = 1; row <= ScreenRows; ++row) {
    // From row 10 the new line is row 11 and FirstMoved is 12, so rows 1 to 10 keep their flag and
    // rows 11 to 60 lose it. With 61 nothing moved down, and just the new row 60 is undrawn.
    const bool expectDrawn = row != c.ExpectedRow && row < c.FirstMoved;
    EXPECT_EQ(Drawn(row), expectDrawn) << "row " << row;
  }
}

// Rows 60 and 59 both end with the cursor on row 60, but they differ in which line is lost. From
// 59 the old row 60 is replaced and rows 1 to 59 stay where they are, so there is no scroll.
INSTANTIATE_TEST_SUITE_P(ScreenBuffer, LineFeed,
                         ::testing::Values(TLineFeedCase{60, true, 60, 61}, TLineFeedCase{59, false, 60, 61},
                                           TLineFeedCase{10, false, 11, 12}, TLineFeedCase{1, false, 2, 3}),
                         [](const auto& info) { return "Row" + std::to_string(info.param.Row); });

// The flag belongs to the line and not to the row number. If flags stayed with the row while the
// lines went up, row 30 would be drawn again for nothing and the text now on row 29 would never
// reach the screen.
TEST_F(LineInsertion, DroppingTheTopLineKeepsEachLinesOwnFlag) {
  Lines.At(29).Drawn = 0;  // row 30 still waits to be drawn
  MoveTo(60, 0);
  ASSERT_TRUE(Lines.PutChar('\n'));
  EXPECT_FALSE(Drawn(29)) << "old row 30 is now row 29 and is still undrawn";
  EXPECT_TRUE(Drawn(30));
  EXPECT_TRUE(Drawn(59));
}

// A wrap opens its line the way a line feed does, then writes the byte at column 0 of it, which
// leaves the cursor at column 1. Row 10 got its text after the constructor marked it drawn, so the
// test also relies on SetText leaving the flag alone.
TEST_F(LineInsertion, WrapAboveTheBottomRowMarksTheMovedLinesUndrawn) {
  Modes.AutoWrap = true;
  SetText(10, k80);
  MoveTo(10, 80);
  EXPECT_FALSE(Lines.PutChar('Z'));
  EXPECT_EQ(Lines.CurRow, 11);
  EXPECT_EQ(Lines.CurCol, 1);
  EXPECT_EQ(TextOf(10), k80);
  EXPECT_EQ(TextOf(11), "Z");
  EXPECT_EQ(TextOf(12), "row 11");
  for (int row = 1; row <= 10; ++row) EXPECT_TRUE(Drawn(row)) << row;
  for (int row = 11; row <= 60; ++row) EXPECT_FALSE(Drawn(row)) << row;
}

// Here the wrap has to drop the top line first, so PutChar returns true for a printable byte too.
// Callers can't tie scrolling to '\n' alone. The full line goes up to row 59 and keeps its Drawn
// flag.
TEST_F(LineInsertion, WrapOnTheBottomRowScrolls) {
  Modes.AutoWrap = true;
  SetText(60, k80);
  MoveTo(60, 80);
  EXPECT_TRUE(Lines.PutChar('Z'));
  EXPECT_EQ(Lines.CurRow, 60);
  EXPECT_EQ(Lines.CurCol, 1);
  EXPECT_EQ(TextOf(59), k80);
  EXPECT_EQ(TextOf(60), "Z");
  EXPECT_EQ(TextOf(1), "row 2");
  EXPECT_TRUE(Drawn(59));
}

TEST_F(ScreenBuffer, WithAutoWrapThe81stCharacterStartsANewLine) {
  Modes.AutoWrap = true;
  // The 80th character leaves the cursor at column 80 on row 1, and the wrap waits for the next
  // byte. That byte is i = 80, which is '0' again, hence the "0" on row 2.
  for (int i = 0; i < 81; ++i) Lines.PutChar(static_cast<Byte>('0' + i % 10));
  EXPECT_EQ(TextOf(1).size(), 80u);
  EXPECT_EQ(TextOf(2), "0");
  EXPECT_EQ(Lines.CurRow, 2);
  EXPECT_EQ(Lines.CurCol, 1);
}

// What the buffer keeps with a line for the HZ decoder: where a wrap left it, and whether column 79
// was written over at the margin. R; is a GB2312 pair in HZ.
struct TMarginCase {
  const char* Name;
  bool Wrap;
  std::string Bytes;  // from column 0 of row 1
  THzLineState Row1, Row2;
};

class MarginState : public CoreFixture, public ::testing::WithParamInterface<TMarginCase> {};

TEST_P(MarginState, IsKeptWithTheLine) {
  const TMarginCase& c = GetParam();
  Modes.AutoWrap = c.Wrap;
  // The cases go through Feed because some hold escape sequences, which PutChar does not
  // interpret: it ignores an ESC byte.
  Feed(c.Bytes);
  EXPECT_EQ(Lines.At(0).HzState(), c.Row1);
  EXPECT_EQ(Lines.At(1).HzState(), c.Row2);
}

// Each pair takes two columns, so "~{" with 39 pairs fills a row exactly: 2 + 78 = 80.
std::string Pairs(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "R;";
  return s;
}

const THzLineState kPlain{};
// The first member tells how the line starts: whether it is inside a run, and which half of
// something split by the margin it begins with. The second says column 79 was written over at the
// margin, the third that the text goes on in the line below.
const THzLineState kWrapsBelow{{}, false, true};
const THzLineState kOverwritten{{}, true, false};

// The counts decide where the margin falls. "~{" and 40 pairs are 82 bytes, so row 2 starts with a
// whole pair inside the run. "x~{" and 39 pairs are 81, so the last pair is split and row 2 starts
// with its second half. "x~{", 38 pairs and "~}" also make 81, but there the end mark is split:
// '~' stays in column 79 and '}' goes below. A split "~}" or "~{" is noted on both rows, a split
// pair on the lower one. Exactly 80 bytes cause no wrap, so both rows stay plain.
INSTANTIATE_TEST_SUITE_P(
    ScreenBuffer, MarginState,
    ::testing::Values(
        TMarginCase{"AsciiWrapGoesOnInText", true, k80 + "x", kWrapsBelow, kPlain},
        TMarginCase{
            "AWrapInsideARunGoesOnInIt", true, "~{" + Pairs(40), kWrapsBelow, {{true, THzHalf::Nothing}}},
        TMarginCase{"AWrapThroughAPairGoesOnAfterItsHalf",
                    true,
                    "x~{" + Pairs(39),
                    kWrapsBelow,
                    {{true, THzHalf::Pair}}},
        TMarginCase{"AWrapAfterAClosedRun", true, "~{" + Pairs(38) + "~}x", kWrapsBelow, kPlain},
        TMarginCase{
            "AWrapAfterAnEightBitHalf", true, k79 + "\xD6\xD0", kWrapsBelow, {{false, THzHalf::Pair}}},
        TMarginCase{"AWrapGoesOnFromAWrappedRow",
                    true,
                    "~{" + Pairs(80) + "R",
                    kWrapsBelow,
                    {{true, THzHalf::Nothing}, false, true}},
        TMarginCase{"ALineThatEndsAtTheMarginIsPlain", true, "~{" + Pairs(39), kPlain, kPlain},
        TMarginCase{"AWrapThroughTheEnd",
                    true,
                    "x~{" + Pairs(38) + "~}",
                    {{}, false, true, THzHalf::End},
                    {{false, THzHalf::End}}},
        TMarginCase{"AWrapThroughTheFront",
                    true,
                    k79 + "~{R;",
                    {{}, false, true, THzHalf::Front},
                    {{true, THzHalf::Front}}},
        TMarginCase{"AByteAfterTheMarginWithoutWrap", false, "~{" + Pairs(39) + "~}", kOverwritten, kPlain},
        TMarginCase{"AFullLineIsNoOverwrite", false, k80, kPlain, kPlain},
        TMarginCase{"RewritingTheLineMendsIt", false, k80 + "z\r" + k80, kPlain, kPlain},
        TMarginCase{"RewritingTheLastColumnMendsIt", false, k80 + "z\x1b[1;80Hy", kPlain, kPlain},
        TMarginCase{"EraseToTheEndTakesItAway", false, k80 + "z\x1b[1;10H\x1b[K", kPlain, kPlain},
        TMarginCase{"EraseAllTakesItAway", true, "~{" + Pairs(40) + "\x1b[2J", kPlain, kPlain}),
    [](const auto& info) { return std::string(info.param.Name); });

// The 82 bytes wrap, and row 2 starts inside the run. The line feed then opens row 3, which must
// not take over that run, or "ab" would be decoded as half of a Chinese text.
TEST_F(ScreenBuffer, ALineFeedAfterAWrapOpensAPlainLine) {
  Modes.AutoWrap = true;
  Feed("~{" + Pairs(40) + "\r\nab");
  EXPECT_EQ(Lines.At(2).HzState(), kPlain);
  EXPECT_EQ(TextOf(3), "ab");
}

TEST_F(ScreenBuffer, ARecycledLineComesBackEmpty) {
  // The dropped line's storage is reused: no old text, no old spans, no stale bytes shown.
  SetText(1, "old text");
  SetSpans(1, {{1, 3}, {4, -1}});
  Lines.At(0).Drawn = 1;
  // Column 5 leaves a gap in front of the 'x' written below. The gap must come out as blanks;
  // bytes left from "old text" would show up there.
  MoveTo(60, 5);
  ASSERT_TRUE(Lines.PutChar('\n'));
  EXPECT_EQ(TextOf(60), "");
  EXPECT_EQ(SpansOf(60), TSpanList{});
  EXPECT_EQ(Lines.At(59).Drawn, 0);
  Lines.PutChar('x');
  EXPECT_EQ(TextOf(60), "     x");
}

// In Before and Expected a span is a start and an end column, and an end of -1 means the span is
// still open. In Steps the value 7 opens a span; the other values used here, 0, 1 and 3, close
// one.
struct TRenditionCase {
  const char* Name;
  TSpanList Before;
  std::vector<std::pair<int, int>> Steps;  // (CurCol, Value)
  TSpanList Expected;
};

class SetRendition : public CoreFixture, public ::testing::WithParamInterface<TRenditionCase> {};

TEST_P(SetRendition, OpensAndClosesSpansOnTheCursorLine) {
  const TRenditionCase& c = GetParam();
  MoveTo(4, 0);
  SetSpans(4, c.Before);
  for (auto [col, value] : c.Steps) {
    // The column is set directly so that the steps can go backwards, as in the case that closes at
    // 2 a span opened at 5.
    Lines.CurCol = static_cast<int16_t>(col);
    Lines.SetRendition(static_cast<int16_t>(value));
  }
  EXPECT_EQ(SpansOf(4), c.Expected);
  EXPECT_EQ(SpansOf(3), TSpanList{});
}

// An open behind the last start appends a span; at or before that start it replaces the whole
// list, so starts keep rising. Opening at 3 with {2,4},{10,-1} leaves just {3,-1}. A close touches
// the last span alone, and just when it is open: after opens at 2 and 4, the close at 6 ends the
// second, and the one at 8 changes nothing. The end may lie before the start, as in {5,2}, or
// equal it, as in {80,80}, so whoever reads spans must cope with both.
INSTANTIATE_TEST_SUITE_P(
    ScreenBuffer, SetRendition,
    ::testing::Values(
        TRenditionCase{"OpenThenClose", {}, {{5, 7}, {9, 0}}, {{5, 9}}},
        TRenditionCase{"SecondOpenAppends", {}, {{5, 7}, {9, 7}, {12, 0}}, {{5, -1}, {9, 12}}},
        TRenditionCase{"OpenInFrontReplacesAll", {{2, 4}, {10, -1}}, {{3, 7}}, {{3, -1}}},
        TRenditionCase{"OpenAtSameColumnReplaces", {{10, -1}}, {{10, 7}}, {{10, -1}}},
        TRenditionCase{"CloseWithoutSpans", {}, {{4, 0}}, {}},
        TRenditionCase{"ClosedLastStaysClosed", {{2, 5}}, {{8, 3}}, {{2, 5}}},
        TRenditionCase{"CloseBeforeTheStart", {}, {{5, 7}, {2, 0}}, {{5, 2}}},
        TRenditionCase{"OpenSpanNotLastStaysOpen", {}, {{2, 7}, {4, 7}, {6, 0}, {8, 0}}, {{2, -1}, {4, 6}}},
        TRenditionCase{"OpenAfterClosedAppends", {{1, 3}}, {{3, 7}}, {{1, 3}, {3, -1}}},
        TRenditionCase{"OpenAtColumn80", {}, {{80, 7}, {80, 1}}, {{80, 80}}}),
    [](const auto& info) { return std::string(info.param.Name); });

// Starts must rise strictly and lie in columns 0 to 80, which gives 81 at the most. The opens at
// rising columns each append one span and reach that bound.
TEST_F(ScreenBuffer, ALineHoldsAtMost81Spans) {
  for (int col = 0; col <= 80; ++col) {
    MoveTo(1, col);
    Lines.SetRendition(7);
  }
  EXPECT_EQ(SpansOf(1).size(), 81u);
  MoveTo(1, 80);
  Lines.SetRendition(7);  // not after the last start: replaces the list
  EXPECT_EQ(SpansOf(1), (TSpanList{{80, -1}}));
}

struct TCutCase {
  const char* Name;
  TSpanList Before;
  int Col;
  TSpanList Expected;
};

class CutSpans : public CoreFixture, public ::testing::WithParamInterface<TCutCase> {};

TEST_P(CutSpans, CutsTheListAtTheColumn) {
  const TCutCase& c = GetParam();
  SetSpans(1, c.Before);
  // CutSpans is static and gets the list and the column as arguments, so the cursor plays no part
  // in it.
  TScreenLines::CutSpans(Lines.At(0).Spans, static_cast<int16_t>(c.Col));
  EXPECT_EQ(SpansOf(1), c.Expected);
}

// Spans that start at or behind the column are removed, and a later end is pulled back to it.
// Cutting {2,8},{10,12} at 6 leaves {2,6}. An open span that starts earlier keeps its -1 and is
// not given the column as its end.
INSTANTIATE_TEST_SUITE_P(
    ScreenBuffer, CutSpans,
    ::testing::Values(TCutCase{"EndsShortened", {{2, 8}, {10, 12}}, 6, {{2, 6}}},
                      TCutCase{"OpenSpanStaysOpen", {{2, -1}, {5, 9}}, 7, {{2, -1}, {5, 7}}},
                      TCutCase{"AtColumnZeroFreesAll", {{0, 3}, {5, 9}}, 0, {}},
                      TCutCase{"SpanStartingAtTheColumnGoes", {{2, 8}}, 2, {}},
                      TCutCase{"EndsBeforeTheColumnStay", {{2, 4}, {5, 6}}, 80, {{2, 4}, {5, 6}}},
                      TCutCase{"EmptyList", {}, 5, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TTrimCase {
  const char* Name;
  int Col;
  bool TrimText;
  std::string Expected;
  TSpanList ExpectedSpans;
};

class TrimCursorLine : public CoreFixture, public ::testing::WithParamInterface<TTrimCase> {};

// Spans are cut at the cursor whether or not TrimText is set; that flag decides about the text
// alone. The line's Drawn flag is cleared even when nothing changed, as with the cursor at column
// 9, while the row above keeps its flag.
TEST_P(TrimCursorLine, CutsSpansAndOptionallyText) {
  const TTrimCase& c = GetParam();
  SetText(5, "abcdef");
  SetSpans(5, {{1, 4}, {5, -1}});
  Lines.MarkAllDrawn();
  MoveTo(5, c.Col);
  Lines.TrimCursorLine(c.TrimText);
  EXPECT_EQ(TextOf(5), c.Expected);
  EXPECT_EQ(SpansOf(5), c.ExpectedSpans);
  EXPECT_EQ(Lines.At(4).Drawn, 0);
  EXPECT_EQ(Lines.At(3).Drawn, 1);
  EXPECT_EQ(Lines.CurCol, c.Col);
}

// At column 3 the span {1,4} shrinks to {1,3} and {5,-1} goes, because it starts further right.
// Behind the end of the text a trim adds no blanks: at column 9 "abcdef" stays six characters
// long.
INSTANTIATE_TEST_SUITE_P(
    ScreenBuffer, TrimCursorLine,
    ::testing::Values(TTrimCase{"ColumnZeroRemovesEverySpan", 0, false, "abcdef", {}},
                      TTrimCase{"ColumnZeroWithText", 0, true, "", {}},
                      TTrimCase{"InsideKeepsText", 3, false, "abcdef", {{1, 3}}},
                      TTrimCase{"InsideCutsText", 3, true, "abc", {{1, 3}}},
                      TTrimCase{"AfterTheEndTextUnchanged", 9, true, "abcdef", {{1, 4}, {5, -1}}},
                      TTrimCase{"AtColumn80", 80, true, "abcdef", {{1, 4}, {5, -1}}}),
    [](const auto& info) { return std::string(info.param.Name); });

class Erase : public CoreFixture {
 protected:
  // Every row gets a closed span near its start and an open one behind it, so a test can tell a
  // span list cut at a column from one that was emptied.
  Erase() {
    for (int row = 1; row <= ScreenRows; ++row) {
      SetText(row, "line " + std::to_string(row));
      SetSpans(row, {{0, 2}, {4, -1}});
    }
    Lines.MarkAllDrawn();
  }
};

TEST_F(Erase, BelowEmptiesFromTheCursorDown) {
  MoveTo(10, 3);
  Lines.EraseBelow();
  for (int row = 1; row < 10; ++row) {
    EXPECT_EQ(TextOf(row), "line " + std::to_string(row));
    EXPECT_EQ(SpansOf(row), (TSpanList{{0, 2}, {4, -1}}));
  }
  EXPECT_EQ(TextOf(10), "lin");
  EXPECT_EQ(SpansOf(10), TSpanList{}) << "also the spans in front of the cursor";
  for (int row = 11; row <= 60; ++row) {
    EXPECT_EQ(TextOf(row), "");
    EXPECT_EQ(SpansOf(row), TSpanList{});
  }
  // Rows 1 to 9 keep their text and spans but lose the flag too, so the painter draws the whole
  // screen again after this erase.
  for (int row = 1; row <= 60; ++row) EXPECT_EQ(Lines.At(row - 1).Drawn, 0) << row;
  EXPECT_EQ(Lines.CurRow, 10);
  EXPECT_EQ(Lines.CurCol, 3);
}

// The edge case with no rows below the cursor: the erase must stop at the last line and leave row
// 59 with its text and spans.
TEST_F(Erase, BelowOnTheBottomRowChangesOnlyTheCursorLine) {
  MoveTo(60, 4);
  Lines.EraseBelow();
  for (int row = 1; row < 60; ++row) EXPECT_EQ(TextOf(row), "line " + std::to_string(row));
  EXPECT_EQ(SpansOf(59), (TSpanList{{0, 2}, {4, -1}}));
  EXPECT_EQ(TextOf(60), "line");
  EXPECT_EQ(SpansOf(60), TSpanList{});
}

// The cursor does not go home, so the next byte lands at the old column behind a run of blanks.
TEST_F(Erase, AllEmptiesEveryLineAndKeepsTheCursor) {
  MoveTo(33, 44);
  Lines.EraseAll();
  for (int row = 1; row <= 60; ++row) {
    EXPECT_EQ(TextOf(row), "");
    EXPECT_EQ(SpansOf(row), TSpanList{});
    EXPECT_EQ(Lines.At(row - 1).Drawn, 0);
  }
  EXPECT_EQ(Lines.CurRow, 33);
  EXPECT_EQ(Lines.CurCol, 44);
}

TEST_F(ScreenBuffer, MarkAllDrawnAndUndrawnSetEveryFlag) {
  Lines.MarkAllDrawn();
  Lines.ForEach([](const TScreenLine& line) { EXPECT_EQ(line.Drawn, 1); });
  Lines.MarkAllUndrawn();
  // The count proves that ForEach reached all the lines. Without it the checks inside the callback
  // would also pass if it were never called.
  int visited = 0;
  Lines.ForEach([&](const TScreenLine& line) {
    EXPECT_EQ(line.Drawn, 0);
    ++visited;
  });
  EXPECT_EQ(visited, ScreenRows);
}

}  // namespace
}  // namespace tavlin::testing

namespace tavlin::testing {
namespace {

// The buffer remembers the cursor line's length between bytes; these mixes of writes, moves and
// edits on one line would show a length it failed to keep up to date.
struct TMixCase {
  const char* Name;
  std::string Bytes;
  std::string Expected;
  int ExpectedCol;
};

class OneLineMix : public CoreFixture, public ::testing::WithParamInterface<TMixCase> {};

TEST_P(OneLineMix, LeavesTheTextAsWrittenOneByOne) {
  Feed(GetParam().Bytes);
  EXPECT_EQ(TextOf(1), GetParam().Expected);
  EXPECT_EQ(Lines.CurCol, GetParam().ExpectedCol);
}

// Each case moves or edits between two writes, and the second write needs the right length to fill
// the gap. In "abc", two columns right, tab, the cursor goes 3, 5, 8 and the tab writes nothing,
// so 'x' must fill columns 3 to 7 itself. After "abcdef", return, "XY" and six right the cursor is
// at 8; the length is still 6 and not 2, so two blanks go before 'z'. Erasing all keeps column 6
// but sets the length to 0, which gives six blanks.
INSTANTIATE_TEST_SUITE_P(
    ScreenBuffer, OneLineMix,
    ::testing::Values(
        TMixCase{"TabThenText", "abc\tx", "abc     x", 9},
        TMixCase{"TabPastTheEndThenText", "abc\x1b[2C\tx", "abc     x", 9},
        TMixCase{"BackspaceThenOverwriteAndAppend", "abc\b\bXYZ", "aXYZ", 4},
        TMixCase{"ReturnOverwriteThenPastTheEnd", "abcdef\rXY\x1b[6Cz", "XYcdef  z", 9},
        TMixCase{"EraseToEndThenAppend", "abcdef\x1b[3D\x1b[Kxy", "abcxy", 5},
        TMixCase{"EraseBelowThenAppend", "abcdef\x1b[4D\x1b[Jz", "abz", 3},
        TMixCase{"EraseAllThenAppend", "abcdef\x1b[2Jz", "      z", 7},
        TMixCase{"LeaveTheLineAndComeBack", "abc\x1b[B\x1b[Aq", "abcq", 4},
        TMixCase{"TabToColumn80ThenText", std::string(75, 'a') + "\tZ", std::string(75, 'a') + "    Z", 80},
        TMixCase{"RightToTheEndThenTwoBytes", "ab\x1b[99CYZ", "ab" + std::string(77, ' ') + "Z", 80}),
    [](const auto& info) { return std::string(info.param.Name); });

// SetText changes the line between two feeds while the cursor stays on it, so a remembered length
// is wrong in both directions. Too long a length would skip the blanks in front of 'x'; too short
// a one would lose "efgh" behind the 'Z' or blank out text before it.
TEST_F(ScreenBuffer, MeasuresTheLineAgainWhenItsTextChangedUnderneath) {
  Feed("abcdef");
  SetText(1, "");  // emptied by someone else
  Feed("x");
  EXPECT_EQ(TextOf(1), "      x");
  MoveTo(1, 3);
  SetText(1, "abcdefgh");  // grown by someone else
  Feed("Z");
  EXPECT_EQ(TextOf(1), "abcZefgh");
  MoveTo(1, 8);
  // A difference of one is the hardest to notice. With the old length 8 the '!' at column 8 would
  // seem to follow the text directly, and column 7 would get no blank.
  SetText(1, "abcdefg");  // cut back by one
  Feed("!");
  EXPECT_EQ(TextOf(1), "abcdefg !");
}

TEST_F(ScreenBuffer, SetLineTextTakesAtMost80BytesAndClearsWhatLiesBehind) {
  SetText(1, std::string(100, 'a'));
  EXPECT_EQ(TextOf(1), std::string(80, 'a'));
  MoveTo(1, 0);
  Feed("abcdefgh");
  SetText(1, "ab");
  const auto& text = Lines.At(0).Text();
  // Looks at the line's raw bytes, where the rest of the 80 letters would still be found if the
  // setter wrote just the new text.
  EXPECT_TRUE(std::all_of(text.begin() + 2, text.end(), [](Byte b) { return b == 0; }));
  const std::string more = "Z";
  // The cursor still stands at column 8 from the eight letters fed before, so the 'Z' needs six
  // blanks after "ab": 2 + 6 = 8.
  Term.ReceiveBytes(reinterpret_cast<const Byte*>(more.data()), more.size());
  EXPECT_EQ(TextOf(1), "ab      Z") << "a run starts from the length the setter left, not the one before";
}

}  // namespace
}  // namespace tavlin::testing

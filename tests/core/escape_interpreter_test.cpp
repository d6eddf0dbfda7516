// The escape interpreter: which bytes are shown, which sequences move the cursor, erase or switch
// modes, and what it asks of the window while it does so.
#include <string>

#include "tests/core/core_fixture.h"

namespace tavlin::testing {
namespace {

using EscapeInterpreter = CoreFixture;

// Feeds byte strings to the fixture's interpreter and checks what they leave behind: the cursor,
// the row texts, the inverse spans, the modes and the window's request log. Most tests are tables,
// where a case struct holds the input and the expected state and one TEST_P body runs for each
// entry. In the log, C stands for a request to scroll to the cursor, R for a repaint and S for a
// scroll of the screen. The log grows until a test clears it, and the interpreter keeps a
// half-received sequence between calls, so the order of the Feed calls matters.
struct TCursorCase {
  const char* Name;
  // Rows count from 1 and columns from 0, whereas both numbers in a sequence count from 1:
  // "\x1b[12;34f" ends at row 12, column 33.
  int Row, Col;  // before
  // A std::string, so that a case can contain a NUL. Such a case must pass the length, as in
  // std::string("\x1b[5\0B", 5); a bare literal would stop before the NUL.
  std::string Bytes;
  int ExpectedRow, ExpectedCol;
};

class CursorSequence : public CoreFixture, public ::testing::WithParamInterface<TCursorCase> {};

TEST_P(CursorSequence, MovesTheCursorWithinTheScreen) {
  const TCursorCase& c = GetParam();
  MoveTo(c.Row, c.Col);
  Feed(c.Bytes);
  EXPECT_EQ(Lines.CurRow, c.ExpectedRow);
  EXPECT_EQ(Lines.CurCol, c.ExpectedCol);
  // A flag still set here would mean the sequence never ended, and the next bytes would be taken
  // as part of it instead of as text.
  EXPECT_FALSE(Term.InCsi);
  EXPECT_FALSE(Term.EscSeen);
  // The screen starts empty, so a parameter digit or final letter that leaked out as text would
  // turn up on one of these rows, wherever the cursor was at that moment.
  for (int row = 1; row <= ScreenRows; ++row) EXPECT_EQ(TextOf(row), "") << "nothing shown";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    EscapeInterpreter, CursorSequence,
    ::testing::Values(
        TCursorCase{"HomeWithoutParameters", 10, 10, "\x1b[H", 1, 0},
        TCursorCase{"HomeWithF", 10, 10, "\x1b[f", 1, 0},
        TCursorCase{"LoneParameterHomes", 10, 10, "\x1b[5H", 1, 0},
        TCursorCase{"EmptyRow", 10, 10, "\x1b[;5H", 1, 4},
        TCursorCase{"EmptyColumn", 10, 10, "\x1b[5;H", 5, 0},
        TCursorCase{"ZerosClamp", 10, 10, "\x1b[0;0H", 1, 0},
        TCursorCase{"LastTwoParametersCount", 10, 10, "\x1b[1;2;3H", 2, 2},
        TCursorCase{"RowAndColumn", 1, 0, "\x1b[12;34f", 12, 33},
        TCursorCase{"PositionClampsHigh", 1, 0, "\x1b[99;99H", 60, 80},
        TCursorCase{"HugePositionClamps", 1, 0, "\x1b[99999;123456H", 60, 80},
        TCursorCase{"UpByDefaultOne", 10, 10, "\x1b[A", 9, 10},
        TCursorCase{"UpZeroStays", 10, 10, "\x1b[0A", 10, 10},
        TCursorCase{"UpStopsAtRowOne", 2, 0, "\x1b[3A", 1, 0},
        TCursorCase{"DownStopsAtRow60", 1, 0, "\x1b[99B", 60, 0},
        TCursorCase{"RightStopsAtColumn80", 1, 0, "\x1b[200C", 1, 80},
        TCursorCase{"LeftStopsAtColumnZero", 1, 3, "\x1b[9D", 1, 0},
        TCursorCase{"OnlyTheLastParameterCounts", 10, 10, "\x1b[5;2A", 8, 10},
        // Values above 32767 count as 32767, so they move as far as they can and never wrap round.
        TCursorCase{"HugeLeftStillMovesLeft", 1, 50, "\x1b[40000D", 1, 0},
        TCursorCase{"HugeUpStillMovesUp", 30, 0, "\x1b[65537A", 1, 0},
        TCursorCase{"HugeDownStillMovesDown", 30, 0, "\x1b[99999B", 60, 0},
        TCursorCase{"Over255DigitsKeepsTheFirst", 1, 0, "\x1b[" + std::string(300, '9') + "C", 1, 80},
        TCursorCase{"SecondEscapeKeepsEscapeState", 10, 10, "\x1b\x1b[A", 9, 10},
        TCursorCase{"QuestionMarkOnlyEmptiesDigits", 10, 10, "\x1b[5?A", 9, 10},
        TCursorCase{"OpenSequenceSwallowsControls", 10, 10, "\x1b[3\r\n\t\b\x07\x1b\xc1" "A", 9, 10},
        TCursorCase{"NulEmptiesGatheredDigits", 10, 0, std::string("\x1b[5\0B", 5), 11, 0},
        TCursorCase{"EscMIsCarriageReturn", 5, 7, "\x1bM", 5, 0},
        TCursorCase{"UnknownLetterEndsSequence", 5, 7, "\x1b[5x", 5, 7}),
    [](const auto& info) { return std::string(info.param.Name); });
// clang-format on

struct TShownCase {
  const char* Name;
  std::string Bytes;
  std::string Expected;  // row 1
  // Kept apart from the length of the text, because the cursor can stop inside it.
  // "abcdef\x1b[2=Hello" homes at the H, writes "ello" over "abcd" and ends at column 4 of the
  // six-byte "elloef".
  int ExpectedCol;
};

class ShownBytes : public CoreFixture, public ::testing::WithParamInterface<TShownCase> {};

TEST_P(ShownBytes, ReachTheScreenAsCharacters) {
  const TShownCase& c = GetParam();
  Feed(c.Bytes);
  EXPECT_EQ(TextOf(1), c.Expected);
  EXPECT_EQ(Lines.CurRow, 1);
  EXPECT_EQ(Lines.CurCol, c.ExpectedCol);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    EscapeInterpreter, ShownBytes,
    ::testing::Values(TShownCase{"LoneEscapeDropsOnlyItself", "\x1b" "D", "D", 1},
                      TShownCase{"BracketAndMWithoutEscape", "[M", "[M", 2},
                      TShownCase{"NulHasNoEffect", std::string("a\0b", 3), "ab", 2},
                      TShownCase{"TextAfterAnUnknownSequence", "\x1b[5xAB", "AB", 2},
                      TShownCase{"SwallowedEqualsThenHome", "abcdef\x1b[2=Hello", "elloef", 4},
                      TShownCase{"EscapeBeforeBracketInText", "a\x1b\x1b" "b", "ab", 2}),
    [](const auto& info) { return std::string(info.param.Name); });
// clang-format on

TEST_F(EscapeInterpreter, NulOutsideASequenceAsksNothing) {
  // The length is needed: built from the literal alone, the string would be empty and the test
  // would pass without sending a byte.
  Feed(std::string("\0\0", 2));
  EXPECT_EQ(Window.Log, "");
  // At counts rows from 0, unlike TextOf and MoveTo, so this is the top line.
  EXPECT_EQ(Lines.At(0).Drawn, 0);
}

TEST_F(EscapeInterpreter, EveryShownByteAndEveryEndedSequenceScrollsToTheCursor) {
  Feed("ab");
  // Two letters give two requests because Feed delivers them one by one. ReceiveBytes, given a run
  // of text in one piece, asks once for the whole run.
  EXPECT_EQ(Window.Log, "CC");
  Window.Log.clear();
  // Stops before the final letter on purpose. The H fed below completes this same sequence, and
  // only then is the window asked.
  Feed("\x1b[12;3");
  EXPECT_EQ(Window.Log, "") << "nothing while the sequence is open";
  Feed("H");
  EXPECT_EQ(Window.Log, "C");
  Window.Log.clear();
  Feed("\x1b[5x\x1bM\x07");
  // One request each for the unknown letter x, for ESC M and for the bell: a sequence without
  // effect still ends with a request.
  EXPECT_EQ(Window.Log, "CCC");
}

TEST_F(EscapeInterpreter, LineFeedOnTheBottomRowScrollsBeforeTheNextByte) {
  MoveTo(60, 0);
  Feed("\n");
  // The order counts: the window is told of the scroll before it is asked to bring the cursor into
  // view.
  EXPECT_EQ(Window.Log, "SC");
  // From row 59 the line feed only moves down to row 60, so no S may appear.
  MoveTo(59, 0);
  Window.Log.clear();
  Feed("\n");
  EXPECT_EQ(Window.Log, "C");
}

// After "hello" the cursor is at column 5. Three to the left is column 2, where J replaces the
// first l and the rest of the word stays.
TEST_F(EscapeInterpreter, CursorMovesLeaveTheTextAlone) {
  // clang-format off
  Feed("hello\x1b[3D" "J");
  // clang-format on
  EXPECT_EQ(TextOf(1), "heJlo");
  // Column 4 in the sequence is column 3 here. Row 2 is still empty, so the gap before the
  // exclamation mark is filled with three blanks.
  Feed("\x1b[2;4H!");
  EXPECT_EQ(TextOf(2), "   !");
}

struct TEraseCase {
  const char* Name;
  std::string Sequence;
  // Includes the rest of the cursor's own line: with the cursor at column 2, "text" keeps only
  // "te".
  bool ExpectBelowErased;
  // Set in the table only together with ExpectBelowErased, for the erase of the whole screen,
  // which also takes the part of the cursor line left of the cursor.
  bool ExpectAboveErased;
  // The R appears only when something was erased. The C comes in either case, since it belongs to
  // the end of the sequence.
  std::string ExpectedLog;
};

class EraseSequence : public CoreFixture, public ::testing::WithParamInterface<TEraseCase> {};

TEST_P(EraseSequence, ErasesAndRepaintsAtOnce) {
  const TEraseCase& c = GetParam();
  // Each row gets text, so that an erase reaching too far up or not far enough down shows on the
  // neighbours of row 5.
  for (int row = 1; row <= ScreenRows; ++row) SetText(row, "text");
  MoveTo(5, 2);
  Feed(c.Sequence);
  EXPECT_EQ(TextOf(4), c.ExpectAboveErased ? "" : "text");
  EXPECT_EQ(TextOf(5), c.ExpectAboveErased ? "" : (c.ExpectBelowErased ? "te" : "text"));
  EXPECT_EQ(TextOf(6), c.ExpectBelowErased ? "" : "text");
  // Even the erase of the whole screen leaves the cursor where it was, instead of homing it.
  EXPECT_EQ(Lines.CurRow, 5);
  EXPECT_EQ(Lines.CurCol, 2);
  EXPECT_EQ(Window.Log, c.ExpectedLog);
}

INSTANTIATE_TEST_SUITE_P(EscapeInterpreter, EraseSequence,
                         ::testing::Values(TEraseCase{"EmptyIsBelow", "\x1b[J", true, false, "RC"},
                                           TEraseCase{"OneIsBelow", "\x1b[1J", true, false, "RC"},
                                           TEraseCase{"TwoIsAll", "\x1b[2J", true, true, "RC"},
                                           TEraseCase{"ZeroDoesNothing", "\x1b[0J", false, false, "C"},
                                           TEraseCase{"ThreeDoesNothing", "\x1b[3J", false, false, "C"},
                                           TEraseCase{"LastParameterCounts", "\x1b[2;1J", true, false, "RC"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EscapeInterpreter, EraseLineCutsTextAndSpansAtTheCursorWhateverTheParameter) {
  for (const char* sequence : {"\x1b[K", "\x1b[1K", "\x1b[2K", "\x1b[0K"}) {
    // Text and spans are set anew in each pass, because the sequence before has already cut them.
    SetText(3, "abcdef");
    // Pairs of start and end column, where -1 marks a span still open. The cut at column 3
    // shortens {1, 5} to {1, 3} and removes {4, -1}, which starts behind it.
    SetSpans(3, {{1, 5}, {4, -1}});
    MoveTo(3, 3);
    Feed(sequence);
    // Adding 1 skips the escape byte, so the failure message shows a readable "[1K".
    EXPECT_EQ(TextOf(3), "abc") << sequence + 1;
    EXPECT_EQ(SpansOf(3), (TSpanList{{1, 3}})) << sequence + 1;
  }
}

TEST_F(EscapeInterpreter, PositioningCutsTheSpansOfTheLineLandedOn) {
  SetSpans(1, {{0, 4}, {6, -1}});
  SetSpans(3, {{1, 9}, {5, -1}});
  MoveTo(10, 10);
  // Lands on column 4, so {1, 9} is cut to {1, 4} and the open span from column 5 goes. Row 1 must
  // wait for the home below.
  Feed("\x1b[3;5H");
  EXPECT_EQ(SpansOf(3), (TSpanList{{1, 4}}));
  Feed("\x1b[7H");
  EXPECT_EQ(SpansOf(1), TSpanList{}) << "a home removes every span of row 1";
}

struct TModeCase {
  const char* Name;
  // The opposite of the expected value where the sequence has to switch, and equal to it where the
  // sequence has to be ignored, so that either mistake shows.
  bool WrapBefore;
  std::string Sequence;
  bool ExpectedWrap;
};

class AutoWrapSequence : public CoreFixture, public ::testing::WithParamInterface<TModeCase> {};

TEST_P(AutoWrapSequence, SwitchesOnlyForSeven) {
  const TModeCase& c = GetParam();
  Modes.AutoWrap = c.WrapBefore;
  Feed(c.Sequence);
  EXPECT_EQ(Modes.AutoWrap, c.ExpectedWrap);
}

INSTANTIATE_TEST_SUITE_P(EscapeInterpreter, AutoWrapSequence,
                         ::testing::Values(TModeCase{"SevenH", false, "\x1b[7h", true},
                                           TModeCase{"QuestionSevenH", false, "\x1b[?7h", true},
                                           TModeCase{"LastParameterSeven", false, "\x1b[1;7h", true},
                                           TModeCase{"SevenL", true, "\x1b[7l", false},
                                           TModeCase{"EightH", false, "\x1b[8h", false},
                                           TModeCase{"EmptyH", false, "\x1b[h", false},
                                           TModeCase{"SixL", true, "\x1b[6l", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EscapeInterpreter, AutoWrapSequenceChangesHowColumn80IsFilled) {
  // With wrapping on, 80 characters fill row 1 and the 81st opens row 2.
  Feed("\x1b[7h" + std::string(81, 'x'));
  EXPECT_EQ(Lines.CurRow, 2);
  EXPECT_EQ(TextOf(2), "x");
  // The carriage return goes back to column 0 of row 2. With wrapping off, the 81st character
  // stays on that row and the text does not grow past 80.
  Feed("\x1b[7l\r" + std::string(81, 'y'));
  EXPECT_EQ(Lines.CurRow, 2);
  EXPECT_EQ(TextOf(2), std::string(80, 'y'));
}

struct TRenditionSequenceCase {
  const char* Name;
  std::string Bytes;
  // The end column is the one behind the last inverse character: "Title" written from column 2
  // occupies columns 2 to 6 and gives {2, 7}. An end of -1 means no sequence has closed the span
  // yet.
  TSpanList Expected;
};

class RenditionSequence : public CoreFixture, public ::testing::WithParamInterface<TRenditionSequenceCase> {};

TEST_P(RenditionSequence, OpensOrClosesASpanAtTheCursor) {
  const TRenditionSequenceCase& c = GetParam();
  Feed(c.Bytes);
  // Compares the whole list, so a stray extra span fails too, such as an empty one left by
  // "\x1b[0m" with nothing open.
  EXPECT_EQ(SpansOf(1), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    EscapeInterpreter, RenditionSequence,
    ::testing::Values(TRenditionSequenceCase{"SevenOpens", "ab\x1b[7m", {{2, -1}}},
                      TRenditionSequenceCase{"LastParameterSevenOpens", "ab\x1b[1;7m", {{2, -1}}},
                      TRenditionSequenceCase{"EmptyCloses", "ab\x1b[7mTitle\x1b[m", {{2, 7}}},
                      TRenditionSequenceCase{"SevenThenZeroCloses", "ab\x1b[7mTi\x1b[7;0m", {{2, 4}}},
                      TRenditionSequenceCase{"ZeroWithoutSpanIsNothing", "ab\x1b[0m", {}},
                      TRenditionSequenceCase{
                          "TwoTitles", "\x1b[7mA\x1b[0m \x1b[7mB\x1b[m", {{0, 1}, {2, 3}}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TConvertCase {
  std::string Digits;
  // The type holds at most 32767, which is where larger numbers are capped; a plain conversion of
  // 40000 would turn negative and reverse a cursor move.
  int16_t Expected;
};

class ConvertDigits : public CoreFixture, public ::testing::WithParamInterface<TConvertCase> {};

TEST_P(ConvertDigits, GivesTheParameterValue) {
  // Sets the gathered digits directly, without a sequence around them. No digits at all give 1,
  // which is why a bare "\x1b[A" moves one row, while "0" gives a real zero.
  Term.CsiDigits = GetParam().Digits;
  // Starts as NoParam, so the check below proves that the field was written and not just the value
  // returned.
  int16_t field = NoParam;
  EXPECT_EQ(Term.ConvertDigits(field), GetParam().Expected);
  EXPECT_EQ(field, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(EscapeInterpreter, ConvertDigits,
                         ::testing::Values(TConvertCase{"", 1}, TConvertCase{"0", 0}, TConvertCase{"007", 7},
                                           TConvertCase{"32767", 32767}, TConvertCase{"32768", 32767},
                                           TConvertCase{std::string(255, '9'), 32767}));

TEST_F(EscapeInterpreter, SequenceStateCarriesAcrossCalls) {
  Feed("\x1b");
  EXPECT_TRUE(Term.EscSeen);
  Feed("[");
  EXPECT_TRUE(Term.InCsi);
  EXPECT_FALSE(Term.EscSeen);
  // The semicolon turns the gathered digits into CsiParam1 and empties them, so that the next
  // number starts afresh.
  Feed("12;");
  EXPECT_EQ(Term.CsiParam1, 12);
  EXPECT_EQ(Term.CsiDigits, "");
  Feed("3");
  EXPECT_EQ(Term.CsiDigits, "3");
  Feed("H");
  EXPECT_FALSE(Term.InCsi);
  // Parameters and digits are reset once the sequence ends; otherwise the next one would inherit
  // the 12.
  EXPECT_EQ(Term.CsiParam1, NoParam);
  EXPECT_EQ(Term.CsiDigits, "");
  EXPECT_EQ(Lines.CurRow, 12);
  EXPECT_EQ(Lines.CurCol, 2);
}

TEST_F(EscapeInterpreter, DigitsBeyond255AreDropped) {
  // No final letter follows, so the sequence stays open and its digits can still be inspected.
  Feed("\x1b[" + std::string(300, '1'));
  EXPECT_EQ(Term.CsiDigits.size(), 255u);
}

TEST_F(EscapeInterpreter, BellIsPassedToThePlatform) {
  Feed("\x07\x07");
  EXPECT_EQ(Bell.Beeps, (std::vector<unsigned>{0, 0}));
  // The m closes the sequence after the swallowed bell, so the count of two also covers what
  // happens at its end.
  Feed("\x1b[\x07m");
  EXPECT_EQ(Bell.Beeps.size(), 2u) << "inside a sequence the bell is swallowed";
}

}  // namespace
}  // namespace tavlin::testing

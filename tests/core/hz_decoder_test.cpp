// The HZ display decoder: which pairs of a line get their high bit, where runs open and close, and what
// the delimiters are drawn as in each input mode.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/core/core_fixture.h"

namespace tavlin::testing {
namespace {

// Puts short lines through the HZ decoder in place and compares the resulting bytes, widened to
// ints, with the tables below. The first tables vary the text, the input mode and the delimiters,
// and also check that nothing from the terminator on is touched. The next adds what the screen
// knows of a row (how it begins, whether it wrapped, whether its last column was overwritten) and
// checks the state handed to the row below. The wrap table chains two calls: a full 80-byte row is
// decoded first, and the state this returns goes into HzWrapStart with the undecoded bytes. The
// closing tests call the searching and converting steps directly, each starting from a position in
// the same buffer.
std::vector<int> Bytes(std::initializer_list<int> bytes) { return bytes; }

// Decodes text in a buffer whose bytes behind the terminator are a trap: an HZ run the decoder would
// convert if it ever read past the end.
std::vector<int> Decode(const std::string& text, const THzDelimiters& delimiters, bool hzOff) {
  // The copies below are unchecked, so text, its terminator and the 10-byte trap must fit in 128
  // bytes, which leaves at most 117 for text.
  std::array<Byte, 128> buffer{};
  const std::string trap = "~{0!0!0!0!";
  std::memcpy(buffer.data(), text.data(), text.size());
  buffer[text.size()] = 0;
  std::memcpy(buffer.data() + text.size() + 1, trap.data(), trap.size());
  // Decoding happens in place, so the checks that follow look at the same buffer the decoder wrote
  // to.
  DecodeHzLine(buffer.data(), delimiters, hzOff);
  EXPECT_EQ(buffer[text.size()], 0) << "the terminator is never written";
  // A run converted past the end would turn the trap's "0!" (30 21) into B0 A1, and a front
  // matched there could be drawn as blanks; either makes this comparison fail.
  EXPECT_EQ(0, std::memcmp(buffer.data() + text.size() + 1, trap.data(), trap.size()))
      << "nothing behind the terminator is written";
  // The length comes from text and not from a search for the terminator, because a delimiter drawn
  // with a NUL puts a zero inside the line and the bytes after it must still be compared.
  return std::vector<int>(buffer.begin(), buffer.begin() + static_cast<long>(text.size()));
}

// One line decoded with a given input mode. Decoding never changes the length, so Expected holds
// as many entries as Text has bytes.
struct THzCase {
  // Becomes the last part of the gtest name, so it must be unique within the suite and made of
  // letters, digits and underscores only.
  const char* Name;
  std::string Text;
  // True draws the delimiters in their display form, blanks by default; false leaves them as they
  // stand. The pair between is converted either way: "~{0!~}" gives 20 20 B0 A1 20 20 when true
  // and 7E 7B B0 A1 7E 7D when false.
  bool HzOff;
  // A converted byte is the original with 0x80 added, so '0' (30) becomes B0. Pairs are counted
  // from the front: in "~{0!a~}z" the pairs are "0!", "a~" and "}z", so the "~}" straddles two of
  // them, closes nothing and comes out as FE FD.
  std::vector<int> Expected;
};

class DecodeWithDefaults : public CoreFixture, public ::testing::WithParamInterface<THzCase> {};

TEST_P(DecodeWithDefaults, GivesTheDrawnBytes) {
  const THzCase& c = GetParam();
  EXPECT_EQ(Decode(c.Text, THzDelimiters{}, c.HzOff), c.Expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    HzDecoder, DecodeWithDefaults,
    ::testing::Values(
        THzCase{"PlainText", "Hello", true, Bytes({'H', 'e', 'l', 'l', 'o'})},
        THzCase{"PlainTextHzOn", "Hello", false, Bytes({'H', 'e', 'l', 'l', 'o'})},
        THzCase{"RunInOffHz", "A~{0!~}B", true, Bytes({0x41, 0x20, 0x20, 0xB0, 0xA1, 0x20, 0x20, 0x42})},
        THzCase{"RunInHzOn", "A~{0!~}B", false, Bytes({0x41, 0x7E, 0x7B, 0xB0, 0xA1, 0x7E, 0x7D, 0x42})},
        THzCase{"UnclosedOddRun", "~{0!0#x", true, Bytes({0x20, 0x20, 0xB0, 0xA1, 0xB0, 0xA3, 0x78})},
        THzCase{"EndAtOddDistanceIsText", "~{0!a~}z", true,
                Bytes({0x20, 0x20, 0xB0, 0xA1, 0xE1, 0xFE, 0xFD, 0xFA})},
        THzCase{"TwoRuns", "~{0!~}ab~{0!~}", true,
                Bytes({0x20, 0x20, 0xB0, 0xA1, 0x20, 0x20, 0x61, 0x62, 0x20, 0x20, 0xB0, 0xA1, 0x20, 0x20})},
        THzCase{"TwoBlanksStay", "~{  0!", true, Bytes({0x20, 0x20, 0x20, 0x20, 0xB0, 0xA1})},
        THzCase{"BlankPairedWithByte", "~{ 0", true, Bytes({0x20, 0x20, 0xA0, 0xB0})},
        THzCase{"QuotedTilde", "a~~{0!", true, Bytes({'a', '~', '~', '{', '0', '!'})},
        THzCase{"QuotedTildeHzOn", "a~~{0!", false, Bytes({'a', '~', '~', '{', '0', '!'})},
        THzCase{"QuotedTildeAtTheStart", "~~{0!", true, Bytes({'~', '~', '{', '0', '!'})},
        // A run of tildes before "{": pairs of them are quoted tildes, so an odd run is a "~" or more
        // and a real front, as Python's codec and tavlin-hz write "~" before Chinese text.
        THzCase{"TildeBeforeARun", "~~~{VP~}", true, Bytes({'~', '~', 0x20, 0x20, 0xD6, 0xD0, 0x20, 0x20})},
        THzCase{"TildeBeforeARunHzOn", "~~~{VP~}", false, Bytes({'~', '~', '~', '{', 0xD6, 0xD0, '~', '}'})},
        THzCase{"TwoTildesBeforeARun", "~~~~~{VP~}", true,
                Bytes({'~', '~', '~', '~', 0x20, 0x20, 0xD6, 0xD0, 0x20, 0x20})},
        THzCase{"FourTildesQuoteTheFront", "x~~~~{VP", true, Bytes({'x', '~', '~', '~', '~', '{', 'V', 'P'})},
        THzCase{"TildeRunAfterText", "ab~~~{VP", true, Bytes({'a', 'b', '~', '~', 0x20, 0x20, 0xD6, 0xD0})},
        THzCase{"TildeBeforeASecondRun", "~{0!~}~~~{0!", true,
                Bytes({0x20, 0x20, 0xB0, 0xA1, 0x20, 0x20, '~', '~', 0x20, 0x20, 0xB0, 0xA1})},
        THzCase{"QuotedFrontAfterARun", "~{0!~}~~{0!", true,
                Bytes({0x20, 0x20, 0xB0, 0xA1, 0x20, 0x20, '~', '~', '{', '0', '!'})},
        THzCase{"EightBitPairStops", "~{0!\xC1\xC2" "0!", true,
                Bytes({0x20, 0x20, 0xB0, 0xA1, 0xC1, 0xC2, 0x30, 0x21})},
        THzCase{"DeleteByteStops", "~{0!\x7f" "0", true, Bytes({0x20, 0x20, 0xB0, 0xA1, 0x7F, 0x30})},
        THzCase{"FrontAtTheEnd", "abc~{", true, Bytes({0x61, 0x62, 0x63, 0x20, 0x20})},
        THzCase{"SingleByteAfterFront", "~{x", true, Bytes({0x20, 0x20, 0x78})},
        THzCase{"OneByte", "~", true, Bytes({'~'})},
        THzCase{"Empty", "", true, Bytes({})},
        THzCase{"EndWithoutFront", "ab~}cd", true, Bytes({'a', 'b', '~', '}', 'c', 'd'})},
        THzCase{"RunAfterStoppedRun", "~{0!\xC1~{0!", true,
                Bytes({0x20, 0x20, 0xB0, 0xA1, 0xC1, 0x20, 0x20, 0xB0, 0xA1})}),
    [](const auto& info) { return std::string(info.param.Name); });
// clang-format on

struct THzDelimiterCase {
  const char* Name;
  // Bytes 0-1 open a run, 2-3 close it, 4-5 are drawn for the opening and 6-7 for the closing.
  // Values holding a NUL need the string constructor with an explicit length, since a plain
  // literal would be cut at the NUL.
  std::string Delimiters;  // the eight bytes in their order
  std::string Text;
  // When false the four display bytes play no part, which the case with four NULs there shows:
  // "~{" and "~}" stay in the line.
  bool HzOff;
  // A NUL drawn for the closing delimiter ends the line for the decoder, so the second "~{0!"
  // stays as typed. A NUL drawn for the opening one does not: the run behind it is still converted
  // to the end.
  std::vector<int> Expected;
};

class DecodeWithOtherDelimiters : public CoreFixture,
                                  public ::testing::WithParamInterface<THzDelimiterCase> {};

TEST_P(DecodeWithOtherDelimiters, GivesTheDrawnBytes) {
  const THzDelimiterCase& c = GetParam();
  // Must come before the loop, which reads eight characters whatever the string's length; ASSERT
  // leaves the test at once when a table entry is short.
  ASSERT_EQ(c.Delimiters.size(), 8u);
  THzDelimiters delimiters;
  for (int i = 0; i < 8; ++i) delimiters[i] = static_cast<Byte>(c.Delimiters[static_cast<size_t>(i)]);
  EXPECT_EQ(Decode(c.Text, delimiters, c.HzOff), c.Expected);
}

// The two "GB" cases differ only in what precedes the front: after blanks it opens a run, after
// the letter 'x' it is ordinary text. With "{{}}" set, the former "~{" and "~}" are ordinary text
// as well.
INSTANTIATE_TEST_SUITE_P(
    HzDecoder, DecodeWithOtherDelimiters,
    ::testing::Values(
        THzDelimiterCase{"LetterFrontAfterBlanks", "GBGE    ", "  GB0!", true,
                         Bytes({0x20, 0x20, 0x20, 0x20, 0xB0, 0xA1})},
        THzDelimiterCase{"LetterFrontAfterText", "GBGE    ", "xGB0!", true, Bytes({'x', 'G', 'B', '0', '!'})},
        THzDelimiterCase{"DisplayFormsUsed", "~{~}<<>>", "a~{0!~}b", true,
                         Bytes({'a', '<', '<', 0xB0, 0xA1, '>', '>', 'b'})},
        THzDelimiterCase{"OldFrontIsTextAfterAChange", "{{}}    ", "~{0!~}{{0!}}", true,
                         Bytes({'~', '{', '0', '!', '~', '}', 0x20, 0x20, 0xB0, 0xA1, 0x20, 0x20})},
        THzDelimiterCase{"NulDisplayEndStopsTheLine", std::string("~{~}  \0 ", 8), "~{0!~}~{0!", true,
                         Bytes({0x20, 0x20, 0xB0, 0xA1, 0x00, 0x20, '~', '{', '0', '!'})},
        THzDelimiterCase{"NulSecondDisplayEndStopsTheLine", std::string("~{~}   \0", 8), "~{0!~}~{0!", true,
                         Bytes({0x20, 0x20, 0xB0, 0xA1, 0x20, 0x00, '~', '{', '0', '!'})},
        THzDelimiterCase{"NulDisplayFrontDecodesToTheEnd", std::string("~{~}\0   ", 8), "~{0!0!", true,
                         Bytes({0x00, 0x20, 0xB0, 0xA1, 0xB0, 0xA1})},
        THzDelimiterCase{"NulInSystemFrontNeverMatches", std::string("\0{~}    ", 8), "~{0!", true,
                         Bytes({'~', '{', '0', '!'})},
        THzDelimiterCase{"NulDisplayIgnoredInHzOn", std::string("~{~}\0\0\0\0", 8), "~{0!~}", false,
                         Bytes({'~', '{', 0xB0, 0xA1, '~', '}'})}),
    [](const auto& info) { return std::string(info.param.Name); });

// A line as the screen keeps it after a wrap or with its last column written over. R; is 一 (D2BB).
struct THzStateCase {
  // Like the other tables' names, this one is used by the generator lambda to label the test.
  const char* Name;
  std::string Text;
  // In order: how the row begins, whether its last column was written over, whether it wrapped
  // into the row below, and which delimiter, if any, the wrap cut in two. Left out fields take
  // their defaults, so {} is a plain row that starts in text.
  THzLineState State;
  std::vector<int> Expected;
  // InRun tells whether the run is still open at the end, and Half whether a pair is left with its
  // first byte only: "~{R;R" ends with InRun true and Half Pair.
  THzStart Next;  // where a row this one wrapped into begins
};

// Builds 2n bytes of run text without delimiters, which makes full rows easy to count: "~{" and 39
// pairs are 2 + 78 = 80 bytes, and "x~{", 38 pairs and one more byte are 3 + 76 + 1 = 80.
std::string Ones(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "R;";
  return s;
}

// The drawn form of Ones(n): 'R' (52) and ';' (3B) with the high bit set are D2 and BB.
std::vector<int> OnesDecoded(int n) {
  std::vector<int> v;
  for (int i = 0; i < n; ++i) v.insert(v.end(), {0xD2, 0xBB});
  return v;
}

// Takes a by value and appends to that copy, so calls can be nested to build a row from several
// parts.
std::vector<int> Join(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The row begins inside a run and on a pair boundary, so "R;" at its start is converted without
// any front before it.
constexpr THzLineState kWrapped{{true, THzHalf::Nothing}, false, false};
// The row's first byte is the second half of a pair begun in the row above. It is drawn as a blank
// and pairing starts at the byte after it: ";R;" gives 20 D2 BB.
constexpr THzLineState kWrappedAfterHalf{{true, THzHalf::Pair}, false, false};
// The same for an eight-bit pair outside a run: BB D2 BB gives 20 D2 BB. Without the half, the
// pairing would start one byte too early.
constexpr THzLineState kAfterEightBitHalf{{false, THzHalf::Pair}, false, false};
// A lone first half in the last column has its other half in the row below, so it is drawn as a
// blank. The same row without this flag keeps its 'R'.
constexpr THzLineState kWrapsBelow{{}, false, true};
// A pair that includes the overwritten last column no longer holds the character it did, so both
// its bytes become blanks; a lone run byte there is blanked too, while an ASCII byte outside a run
// stays.
constexpr THzLineState kOverwritten{{}, true, false};

class DecodeWithLineState : public CoreFixture, public ::testing::WithParamInterface<THzStateCase> {};

TEST_P(DecodeWithLineState, GivesTheDrawnBytesAndWhereTheNextRowBegins) {
  const THzStateCase& c = GetParam();
  std::array<Byte, 128> buffer{};
  std::memcpy(buffer.data(), c.Text.data(), c.Text.size());
  // The zeroed buffer supplies the terminator behind the text, which is at most 80 bytes here. The
  // input mode is fixed to true, so delimiters come out as blanks in this table.
  const THzStart next = DecodeHzLine(buffer.data(), THzDelimiters{}, true, c.State);
  EXPECT_EQ(std::vector<int>(buffer.begin(), buffer.begin() + static_cast<long>(c.Text.size())), c.Expected);
  EXPECT_EQ(next.InRun, c.Next.InRun);
  EXPECT_EQ(next.Half, c.Next.Half);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    HzDecoder, DecodeWithLineState,
    ::testing::Values(
        THzStateCase{"PlainLineEndsInText", "ab", {}, Bytes({'a', 'b'}), {}},
        THzStateCase{"OpenRunGoesOn", "a~{R;", {}, Bytes({'a', 0x20, 0x20, 0xD2, 0xBB}), {true, THzHalf::Nothing}},
        THzStateCase{"FrontAtTheEndGoesOn", "ab~{", {}, Bytes({'a', 'b', 0x20, 0x20}), {true, THzHalf::Nothing}},
        THzStateCase{"ClosedRunEndsInText", "~{R;~}", {}, Bytes({0x20, 0x20, 0xD2, 0xBB, 0x20, 0x20}), {}},
        THzStateCase{"StoppedRunEndsInText", "~{R;\xC1\xC2", {}, Bytes({0x20, 0x20, 0xD2, 0xBB, 0xC1, 0xC2}), {}},
        THzStateCase{"OddOpenRunEndsAfterHalf", "~{R;R", {}, Bytes({0x20, 0x20, 0xD2, 0xBB, 'R'}), {true, THzHalf::Pair}},
        THzStateCase{"AWrappedRowGoesOnInTheRun", "R;R;~}x", kWrapped,
                     Bytes({0xD2, 0xBB, 0xD2, 0xBB, 0x20, 0x20, 'x'}), {}},
        THzStateCase{"AWrappedRowMayOpenAnotherRun", "R;~}a~{R;", kWrapped,
                     Bytes({0xD2, 0xBB, 0x20, 0x20, 'a', 0x20, 0x20, 0xD2, 0xBB}), {true, THzHalf::Nothing}},
        THzStateCase{"ASecondHalfIsBlank", ";R;~}", kWrappedAfterHalf, Bytes({0x20, 0xD2, 0xBB, 0x20, 0x20}), {}},
        THzStateCase{"AnEightBitSecondHalfIsBlank", "\xBB\xD2\xBB", kAfterEightBitHalf,
                     Bytes({0x20, 0xD2, 0xBB}), {}},
        THzStateCase{"AFrontTheWrapCutOpensTheRun", "{R;~}", {{true, THzHalf::Front}},
                     Bytes({0x20, 0xD2, 0xBB, 0x20, 0x20}), {}},
        THzStateCase{"AnEndTheWrapCutClosesTheRun", "}R;", {{false, THzHalf::End}}, Bytes({0x20, 'R', ';'}), {}},
        THzStateCase{"TheFirstHalfOfACutEnd", "x~{" + Ones(38) + "~", {{}, false, true, THzHalf::End},
                     Join(Join(Bytes({'x', 0x20, 0x20}), OnesDecoded(38)), Bytes({0x20})), {true, THzHalf::Pair}},
        THzStateCase{"TheFirstHalfOfACutFront", std::string(79, 'a') + "~", {{}, false, true, THzHalf::Front},
                     Join(std::vector<int>(79, 'a'), Bytes({0x20})), {}},
        // Full rows of 80 bytes.
        THzStateCase{"AFullRunWrapsWhole", "~{" + Ones(39), kWrapsBelow, Join(Bytes({0x20, 0x20}), OnesDecoded(39)),
                     {true, THzHalf::Nothing}},
        THzStateCase{"APairTheWrapBrokeIsBlank", "x~{" + Ones(38) + "R", kWrapsBelow,
                     Join(Join(Bytes({'x', 0x20, 0x20}), OnesDecoded(38)), Bytes({0x20})), {true, THzHalf::Pair}},
        THzStateCase{"ALoneByteWithoutWrapStays", "x~{" + Ones(38) + "R", {},
                     Join(Join(Bytes({'x', 0x20, 0x20}), OnesDecoded(38)), Bytes({'R'})), {true, THzHalf::Pair}},
        THzStateCase{"AnOverwrittenLastPairIsBlank", "~{" + Ones(38) + "!}", kOverwritten,
                     Join(Join(Bytes({0x20, 0x20}), OnesDecoded(38)), Bytes({0x20, 0x20})), {true, THzHalf::Nothing}},
        THzStateCase{"AnOverwrittenLoneByteIsBlank", "x~{" + Ones(38) + "}", kOverwritten,
                     Join(Join(Bytes({'x', 0x20, 0x20}), OnesDecoded(38)), Bytes({0x20})), {true, THzHalf::Pair}},
        THzStateCase{"AnOverwrittenEightBitPairIsBlank", std::string(78, 'a') + "\xD2\xBB", kOverwritten,
                     Join(std::vector<int>(78, 'a'), Bytes({0x20, 0x20})), {}},
        THzStateCase{"AnOverwrittenAsciiColumnStays", std::string(79, 'a') + "z", kOverwritten,
                     Join(std::vector<int>(79, 'a'), Bytes({'z'})), {}},
        THzStateCase{"AnEightBitPairAtTheWrapIsWhole", std::string(78, 'a') + "\xD2\xBB", kWrapsBelow,
                     Join(std::vector<int>(78, 'a'), Bytes({0xD2, 0xBB})), {}},
        THzStateCase{"AnEightBitLeadTheWrapBrokeIsBlank", std::string(77, 'a') + "\xD2\xBB\xD2", kWrapsBelow,
                     Join(std::vector<int>(77, 'a'), Bytes({0xD2, 0xBB, 0x20})), {false, THzHalf::Pair}}),
    [](const auto& info) { return std::string(info.param.Name); });
// clang-format on

// What the byte that a wrap puts at the start of a new row finishes, below a full row.
struct TWrapCase {
  const char* Name;
  std::string Row;  // 80 bytes
  Byte Next;
  THzStart Start;
  // Which delimiter the row above ends in the first half of, if the new byte completes one. A
  // broken pair counts as Nothing here: after the same "~", '}' gives End but '!' gives Nothing,
  // as "~!" is an ordinary pair.
  THzHalf AboveEndsInHalf;
};

class WrapStart : public CoreFixture, public ::testing::WithParamInterface<TWrapCase> {};

TEST_P(WrapStart, TellsWhatTheNewRowsFirstByteFinishes) {
  const TWrapCase& c = GetParam();
  // The copy below takes exactly 80 bytes and row[79] is read as the last column, so a miscounted
  // table row must stop the test here.
  ASSERT_EQ(c.Row.size(), 80u);
  std::array<Byte, 81> row{};
  std::memcpy(row.data(), c.Row.data(), 80);
  // DecodeHzLine overwrites what it is given, while HzWrapStart is to see the bytes as typed, so
  // the decoding runs on a copy with its own terminator in the 81st byte.
  std::array<Byte, 81> copy = row;
  const THzStart end = DecodeHzLine(copy.data(), THzDelimiters{}, false, {{}, false, true});
  // Pair is a value no case expects, so a call that leaves the result unset fails.
  THzHalf above = THzHalf::Pair;
  // The bytes before the last column matter too: a last "~" followed by '{' opens a run after 79
  // letters, but not when another "~" stands before it, because the two are then a quoted tilde.
  const THzStart start = HzWrapStart(end, row[79], c.Next, row.data(), THzDelimiters{}, &above);
  EXPECT_EQ(start, c.Start);
  EXPECT_EQ(above, c.AboveEndsInHalf);
}

INSTANTIATE_TEST_SUITE_P(
    HzDecoder, WrapStart,
    ::testing::Values(
        TWrapCase{"Text", std::string(80, 'a'), 'b', {}, THzHalf::Nothing},
        TWrapCase{"InARun", "~{" + Ones(39), 'R', {true, THzHalf::Nothing}, THzHalf::Nothing},
        TWrapCase{"ThroughAPair", "x~{" + Ones(38) + "R", ';', {true, THzHalf::Pair}, THzHalf::Nothing},
        TWrapCase{"ThroughTheEnd", "x~{" + Ones(38) + "~", '}', {false, THzHalf::End}, THzHalf::End},
        TWrapCase{"ThroughAPairThatBeginsWithATilde",
                  "x~{" + Ones(38) + "~",
                  '!',
                  {true, THzHalf::Pair},
                  THzHalf::Nothing},
        TWrapCase{"ThroughTheFront", std::string(79, 'a') + "~", '{', {true, THzHalf::Front}, THzHalf::Front},
        TWrapCase{"ThroughAQuotedFront", std::string(78, 'a') + "~~", '{', {}, THzHalf::Nothing},
        TWrapCase{"ThroughAFrontAfterAQuotedTilde",
                  std::string(77, 'a') + "~~~",
                  '{',
                  {true, THzHalf::Front},
                  THzHalf::Front},
        TWrapCase{"ThroughAnEightBitPair",
                  std::string(79, 'a') + "\xD6",
                  0xD0,
                  {false, THzHalf::Pair},
                  THzHalf::Nothing},
        TWrapCase{"AfterALoneEightBitByte", std::string(79, 'a') + "\xD6", 'b', {}, THzHalf::Nothing}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(HzDecoder, DelimiterBytesAreIndexedInTheirOrder) {
  THzDelimiters delimiters;
  const std::string expected = "~{~}    ";
  for (int i = 0; i < 8; ++i) EXPECT_EQ(delimiters[i], static_cast<Byte>(expected[static_cast<size_t>(i)]));
  // Writing through the index must reach the named fields: 5 is the second byte of the third pair,
  // 2 the first byte of the second.
  delimiters[5] = 'x';
  EXPECT_EQ(delimiters.DisplayFront[1], 'x');
  delimiters[2] = 'y';
  EXPECT_EQ(delimiters.SystemEnd[0], 'y');
  EXPECT_FALSE(delimiters == THzDelimiters{});
}

TEST(HzDecoder, FindAndConvertReportWhereTheyStopped) {
  // Positions: "~{" at 2-3, the pairs at 4-7, "~}" at 8-9, "cd" at 10-11. The string's own NUL
  // serves as the terminator.
  std::string text = "ab~{0!1\"~}cd";
  auto* bytes = reinterpret_cast<Byte*>(text.data());
  const THzDelimiters delimiters;
  // The result is the position just behind the front, which is where ConvertHzRun has to start.
  EXPECT_EQ(FindHzFront(bytes, 0, delimiters, false), 4);
  // Starting on the '{' finds nothing, as the search does not look back for the "~" before its
  // start.
  EXPECT_EQ(FindHzFront(bytes, 3, delimiters, false), std::nullopt);
  EXPECT_EQ(ConvertHzRun(bytes, 4, delimiters, false), 8) << "at the SystemEnd pair";
  EXPECT_EQ(text.substr(8), "~}cd");
  EXPECT_EQ(FindHzFront(bytes, 8, delimiters, false), std::nullopt);
  EXPECT_EQ(FindHzFront(bytes, 11, delimiters, false), std::nullopt) << "one byte left";
}

TEST(HzDecoder, AFrontAtTheStartPositionIsAcceptedWhateverStandsBeforeIt) {
  std::string text = "~~{0!";
  auto* bytes = reinterpret_cast<Byte*>(text.data());
  // From 0 the two tildes are read as a quoted tilde, so "{" opens nothing.
  EXPECT_EQ(FindHzFront(bytes, 0, THzDelimiters{}, true), std::nullopt);
  EXPECT_EQ(FindHzFront(bytes, 1, THzDelimiters{}, true), 3);
  // The search itself draws the front as blanks when the last argument is true, but leaves "0!"
  // for ConvertHzRun.
  EXPECT_EQ(text, "~  0!");
}

}  // namespace
}  // namespace tavlin::testing

// The HZ converters in-process: RFC 1843's rules and Python's reading of them, case by case, each
// case fed whole and in every split into pieces, so that a unit cut by a piece boundary is caught;
// and the GB2312 table that both directions share.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/text/gb2312_codec.h"
#include "platform/text/gb2312_table.h"
#include "platform/text/hz_to_utf8.h"
#include "platform/text/utf8_to_hz.h"

namespace tavlin::hz {
namespace {

const TGb2312Table& Table() {
  const TGb2312Table* table = TGb2312Table::Get();
  if (!table) throw std::runtime_error("iconv has no GB2312");
  return *table;
}

struct TResult {
  std::string Out;
  std::optional<std::uint64_t> ErrorAt;  // none when the stream converted
  bool operator==(const TResult&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TResult& r) {
  os << '"';
  for (unsigned char c : r.Out) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\')
      os << c;
    else
      os << "\\x"
         << "0123456789ABCDEF"[c >> 4] << "0123456789ABCDEF"[c & 15];
  }
  os << '"';
  if (r.ErrorAt) os << " error at " << *r.ErrorAt;
  return os;
}

// Converts input cut at the given offsets (ascending), as a reader would hand it over.
template <class TConverter>
TResult ConvertAll(const std::string& input, TErrorMode errors, const std::vector<size_t>& cuts = {}) {
  TConverter converter(Table(), errors);
  TResult result;
  size_t from = 0;
  std::vector<size_t> ends = cuts;
  ends.push_back(input.size());
  for (size_t to : ends) {
    if (!converter.Convert(std::string_view(input).substr(from, to - from), result.Out)) {
      result.ErrorAt = converter.Error().Offset;
      return result;
    }
    from = to;
  }
  if (!converter.Finish(result.Out)) result.ErrorAt = converter.Error().Offset;
  return result;
}

// Every way of cutting the input once and twice, and into single bytes, gives what the whole does.
template <class TConverter>
void ExpectSameInPieces(const std::string& input, TErrorMode errors, const TResult& whole) {
  std::vector<size_t> singles;
  for (size_t i = 1; i < input.size(); ++i) singles.push_back(i);
  EXPECT_EQ(ConvertAll<TConverter>(input, errors, singles), whole) << "fed byte by byte";
  for (size_t i = 0; i <= input.size(); ++i)
    for (size_t j = i; j <= input.size(); ++j)
      ASSERT_EQ(ConvertAll<TConverter>(input, errors, {i, j}), whole) << "cut at " << i << " and " << j;
}

// RFC 1843 as Python's "hz" codec reads it. Strict: what comes before the first error, and its
// offset. Replace: U+FFFD for each bad byte, the mode kept.
struct TDecodeCase {
  const char* Name;
  std::string Hz;
  TResult Strict;
  std::string Replaced;
};

const std::string kFffd = "\xEF\xBF\xBD";

const TDecodeCase kDecodeCases[] = {
    {"Ascii", "Hello, world\r\n", {"Hello, world\r\n", {}}, "Hello, world\r\n"},
    {"ControlBytesPass",
     std::string("a\0\x01\x7F", 4),
     {std::string("a\0\x01\x7F", 4), {}},
     std::string("a\0\x01\x7F", 4)},
    {"TildeTilde", "a~~b", {"a~b", {}}, "a~b"},
    {"LineContinuation", "ab~\ncd", {"abcd", {}}, "abcd"},
    {"Run", "~{VPND~}", {"中文", {}}, "中文"},
    {"RunBetweenAscii", "HZ ~{VPND~} text", {"HZ 中文 text", {}}, "HZ 中文 text"},
    {"TildeAsSecondByte", "~{w~~}", {"齄", {}}, "齄"},
    {"IdeographicSpace", "~{!!~}", {"\u3000", {}}, "\u3000"},
    {"TwoByteUtf8", "~{!c~}", {"\u00B0", {}}, "\u00B0"},
    {"EmptyRun", "a~{~}b", {"ab", {}}, "ab"},
    {"CloseThenOpen", "~{0!~}~{0!~}", {"啊啊", {}}, "啊啊"},
    {"RunOpenAtEnd", "a~{0!", {"a啊", {}}, "a啊"},
    {"OpenAtEndNothingAfter", "~{", {"", {}}, ""},
    {"Empty", "", {"", {}}, ""},
    // What Python refuses.
    {"TildeThenOther", "a~xb", {"a", 1}, "a" + kFffd + "xb"},
    {"TildeCarriageReturn", "~\r\n", {"", 0}, kFffd + "\r\n"},
    {"CloseInAscii", "a~}", {"a", 1}, "a" + kFffd + "}"},
    {"TildeAtEnd", "ab~", {"ab", 2}, "ab" + kFffd},
    {"HighByteInAscii", "a\xC1\xC2z", {"a", 1}, "a" + kFffd + kFffd + "z"},
    {"HighByteInRun", "~{0!\xB0\xA1~}", {"啊", 4}, "啊" + kFffd + kFffd},
    {"NewlineInRun", "~{0!\n0!~}", {"啊", 4}, "啊" + kFffd + "啊"},
    {"PairCutAtEnd", "~{0!0", {"啊", 4}, "啊" + kFffd},
    {"EmptyRowPair", "~{*!~}", {"", 2}, kFffd + "\u3013" + kFffd},
    {"BlankPair", "~{  ~}", {"", 2}, kFffd + kFffd},
    {"TildeTildeInRun", "~{~~~}", {"", 2}, kFffd + kFffd},
    {"ContinuationInRun", "~{~\n0!~}", {"", 2}, kFffd + kFffd + "啊"},
    {"OpenInRun", "~{~{0!~}", {"", 2}, kFffd + kFffd + "啊"},
    {"TildeAtEndOfRun", "~{0!~", {"啊", 4}, "啊" + kFffd},
    {"ErrorAfterLongAscii",
     std::string(100, 'x') + "~?",
     {std::string(100, 'x'), 100},
     std::string(100, 'x') + kFffd + "?"},
};

class HzDecode : public ::testing::TestWithParam<TDecodeCase> {};

TEST_P(HzDecode, AsPythonReadsIt) {
  const TDecodeCase& c = GetParam();
  const TResult strict = ConvertAll<THzToUtf8>(c.Hz, TErrorMode::Strict);
  EXPECT_EQ(strict, c.Strict);
  const TResult replaced = ConvertAll<THzToUtf8>(c.Hz, TErrorMode::Replace);
  EXPECT_EQ(replaced, (TResult{c.Replaced, {}}));
  ExpectSameInPieces<THzToUtf8>(c.Hz, TErrorMode::Strict, strict);
  ExpectSameInPieces<THzToUtf8>(c.Hz, TErrorMode::Replace, replaced);
}

INSTANTIATE_TEST_SUITE_P(Rfc1843, HzDecode, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// The form Python's encoder writes: ASCII with "~" doubled, Chinese between "~{" and "~}", closed
// before every ASCII byte and at the end. Replace: "?" for a character GB2312 lacks and for each
// maximal piece of bad UTF-8.
struct TEncodeCase {
  const char* Name;
  std::string Utf8;
  TResult Strict;
  std::string Replaced;
};

// clang-format off
const TEncodeCase kEncodeCases[] = {
    {"Ascii", "Hello\r\n", {"Hello\r\n", {}}, "Hello\r\n"},
    {"Tilde", "a~b~", {"a~~b~~", {}}, "a~~b~~"},
    {"Run", "中文", {"~{VPND~}", {}}, "~{VPND~}"},
    {"ClosedBeforeNewline", "中\n文", {"~{VP~}\n~{ND~}", {}}, "~{VP~}\n~{ND~}"},
    {"TildeAfterChinese", "中~", {"~{VP~}~~", {}}, "~{VP~}~~"},
    {"SecondByteTilde", "齄", {"~{w~~}", {}}, "~{w~~}"},
    {"TwoByteUtf8", "°é", {"~{!c(&~}", {}}, "~{!c(&~}"},
    {"Greek", "Ω", {"~{&8~}", {}}, "~{&8~}"},
    {"Empty", "", {"", {}}, ""},
    {"NoGbForm", "中€文", {"~{VP~}", 3}, "~{VP~}?~{ND~}"},
    {"Astral", "a\xF0\x9F\x98\x80", {"a", 1}, "a?"},
    {"BadLeadByte", "中\xFF", {"~{VP~}", 3}, "~{VP~}?"},
    {"CutCharacterAtEnd", "中\xE4\xB8", {"~{VP~}", 3}, "~{VP~}?"},
    {"CutCharacterInMiddle", "\xE4\xB8" "a", {"", 0}, "?a"},
    {"Overlong", "\xC0\xAF\xE0\x80\xAF", {"", 0}, "?????"},
    {"OverlongChinese", "\xE0\x82\xB0", {"", 0}, "???"},
    {"Surrogate", "\xED\xA0\x80", {"", 0}, "???"},
    {"AboveUnicode", "\xF4\x90\x80\x80", {"", 0}, "????"},
    {"LoneContinuation", "\x80\x80", {"", 0}, "??"},
};
// clang-format on

class HzEncode : public ::testing::TestWithParam<TEncodeCase> {};

TEST_P(HzEncode, AsPythonWritesIt) {
  const TEncodeCase& c = GetParam();
  const TResult strict = ConvertAll<TUtf8ToHz>(c.Utf8, TErrorMode::Strict);
  EXPECT_EQ(strict, c.Strict);
  const TResult replaced = ConvertAll<TUtf8ToHz>(c.Utf8, TErrorMode::Replace);
  EXPECT_EQ(replaced, (TResult{c.Replaced, {}}));
  ExpectSameInPieces<TUtf8ToHz>(c.Utf8, TErrorMode::Strict, strict);
  ExpectSameInPieces<TUtf8ToHz>(c.Utf8, TErrorMode::Replace, replaced);
}

INSTANTIATE_TEST_SUITE_P(Rfc1843, HzEncode, ::testing::ValuesIn(kEncodeCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Input full of faults goes through a reader of whole stretches that a short piece never reaches;
// fed a byte at a time it goes through the one-character step alone. Both must write the same,
// on long stretches where bad pieces, characters with and without a GB2312 form and ASCII abut
// in every order, and across block and piece boundaries.
std::string FaultyStretches(std::uint32_t seed, size_t length, int asciiShare) {
  static const char* const kPieces[] = {
      "\xE4\xB8\xAD", "\xCE\xA9",     "\xD0\x96",     "\xC2\xB0",     "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
      "\xE4\xB8",     "\xF0\x9F\x98", "\xF0\x9F",     "\xC2",         "\xE0",         "\xF4\x8F\xBF\xBF",
      "\xE0\x80\xAF", "\xE0\xA0\x80", "\xED\xA0\x80", "\xED\x9F\xBF", "\xF4\x90\x80", "\xF0\x8F\xBF",
      "\xC0\xAF",     "\xC1",         "\x80",         "\xBF",         "\xF5",         "\xFF",
      "\xD6\xD0",     "\xCE\xC4",     "\xA1\xA4",     "\xB0\xA1",     "\xF7\xFE",     "\xEE\x80\x80"};
  std::mt19937 random(seed);
  std::string s;
  while (s.size() < length) {
    if (static_cast<int>(random() % 100) < asciiShare)
      s += "ab~\n"[random() % 4];
    else
      s += kPieces[random() % std::size(kPieces)];
  }
  return s;
}

TEST(HzEncodeFaults, StretchesReadAsOneCharacterAtATime) {
  std::vector<size_t> byBytes;
  for (const auto& [seed, ascii] : {std::pair{1u, 0}, {2u, 2}, {3u, 10}, {4u, 40}}) {
    for (size_t length : {20u, 35u, 70u, 3000u}) {
      const std::string input =
          FaultyStretches(seed * 100 + static_cast<std::uint32_t>(length), length, ascii);
      byBytes.clear();
      for (size_t i = 1; i < input.size(); ++i) byBytes.push_back(i);
      const TResult reference = ConvertAll<TUtf8ToHz>(input, TErrorMode::Replace, byBytes);
      ASSERT_FALSE(reference.ErrorAt);
      const std::string what = "seed " + std::to_string(seed) + ", " + std::to_string(length) + " bytes";
      EXPECT_EQ(ConvertAll<TUtf8ToHz>(input, TErrorMode::Replace), reference) << what;
      for (size_t cut = 1; cut < std::min<size_t>(input.size(), 40); ++cut)
        ASSERT_EQ(
            ConvertAll<TUtf8ToHz>(input, TErrorMode::Replace, {cut, std::max(cut, input.size() - cut / 2)}),
            reference)
            << what << ", cut at " << cut;
      std::vector<size_t> pieces;
      for (size_t at = 17; at < input.size(); at += 17 + at % 23) pieces.push_back(at);
      EXPECT_EQ(ConvertAll<TUtf8ToHz>(input, TErrorMode::Replace, pieces), reference)
          << what << ", in pieces";
    }
  }
}

// 8-bit GB2312, the usual mistake, long enough for whole blocks: each byte of 中文 is a bad piece
// of its own (D6 opens a character that D0 does not go on with, and so on).
TEST(HzEncodeFaults, EightBitGb2312IsAMarkForEveryByte) {
  std::string eightBit;
  for (int i = 0; i < 12; ++i) eightBit += "\xD6\xD0\xCE\xC4";  // 中文
  EXPECT_EQ(ConvertAll<TUtf8ToHz>(eightBit + "!", TErrorMode::Replace).Out, std::string(48, '?') + "!");
  // A character with a GB2312 form between faults (Ж, D0 96): a run opened and closed around it.
  std::string mixed, expected;
  for (int i = 0; i < 10; ++i) mixed += "\xB0\xD0\x96\xFF", expected += "?~{'(~}?";
  EXPECT_EQ(ConvertAll<TUtf8ToHz>(mixed, TErrorMode::Replace).Out, expected);
}

// Every GB2312 character amid faults, at every place of a block: each comes out as its pair
// between "?", as the table has it, whether the bytes before it are a bad piece, a lone
// continuation byte, or a character cut short.
TEST(HzEncodeFaults, EveryCharacterAmidFaultsKeepsItsPair) {
  const TGb2312Table& table = Table();
  static const char* const kBefore[] = {"\xFF", "\x80", "\xE4\xB8", "\xC2", "\xF0\x9F\x98"};
  std::string input, expected;
  int i = 0;
  for (int row = 0x21; row <= 0x7E; ++row) {
    for (int column = 0x21; column <= 0x7E; ++column) {
      const char32_t ch = table.Decode(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column));
      if (ch == 0) continue;
      const std::uint32_t utf8 = table.Utf8OfPair(
          TGb2312Table::PairKey(static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(column)));
      input += kBefore[i % std::size(kBefore)];
      for (std::uint32_t k = 0; k < utf8 >> 24; ++k) input += static_cast<char>(utf8 >> (8 * k) & 0xFF);
      expected += "?~{";
      expected += static_cast<char>(row);
      expected += static_cast<char>(column);
      expected += "~}";
      ++i;
    }
  }
  EXPECT_EQ(ConvertAll<TUtf8ToHz>(input, TErrorMode::Replace).Out, expected);
}

TEST(HzErrors, SayWhatIsWrong) {
  struct TCase {
    std::string Hz;
    const char* Reason;
  } cases[] = {
      {"~x", "\"~\" followed by 0x78 'x' is no HZ escape"},
      {"~{~x", "\"~\" followed by 0x78 'x' in GB mode, where only \"~}\" may follow"},
      {"\xC1", "byte 0xC1 is not 7-bit"},
      {"~{0\n",
       "bytes 0x30 '0' 0x0A are no GB2312 character (a newline in GB mode: a \"~}\" missing before it?)"},
      {"~", "\"~\" at the end of the input"},
      {"~{0", "a GB2312 pair cut off by the end of the input"},
  };
  for (const TCase& c : cases) {
    THzToUtf8 decoder(Table(), TErrorMode::Strict);
    std::string out;
    EXPECT_FALSE(decoder.Convert(c.Hz, out) && decoder.Finish(out)) << c.Hz;
    EXPECT_EQ(decoder.Error().Reason, c.Reason);
  }
  TUtf8ToHz encoder(Table(), TErrorMode::Strict);
  std::string out;
  EXPECT_FALSE(encoder.Convert("ab\xE2\x82\xAC", out));
  EXPECT_EQ(encoder.Error().Reason, "U+20AC has no GB2312 form");
}

TEST(HzErrors, StopTheStream) {
  THzToUtf8 decoder(Table(), TErrorMode::Strict);
  std::string out;
  EXPECT_FALSE(decoder.Convert("a~x", out));
  EXPECT_FALSE(decoder.Convert("bcd", out));
  EXPECT_FALSE(decoder.Finish(out));
  EXPECT_EQ(out, "a");
  EXPECT_EQ(decoder.Error().Offset, 1u);
}

// The whole table: every character comes back from its pair, and both directions agree with iconv's
// reading of the pairs where the codecs of the world differ.
TEST(HzTable, RoundTripsEveryCharacter) {
  const TGb2312Table& table = Table();
  EXPECT_EQ(table.Size(), 7445);
  int seen = 0;
  for (int row = 0x21; row <= 0x7E; ++row) {
    for (int column = 0x21; column <= 0x7E; ++column) {
      const auto r = static_cast<std::uint8_t>(row), c = static_cast<std::uint8_t>(column);
      const char32_t ch = table.Decode(r, c);
      const std::uint32_t utf8 = table.Utf8OfPair(TGb2312Table::PairKey(r, c));
      EXPECT_EQ(ch == 0, utf8 == 0) << row << " " << column;
      if (ch == 0) continue;
      ++seen;
      EXPECT_EQ(table.Encode(ch), row << 8 | column) << std::hex << static_cast<unsigned>(ch);
      // Every pair decodes to what encodes to it, the middle dot and the dash too.
      EXPECT_EQ(table.Decode(static_cast<std::uint8_t>(table.Encode(ch) >> 8),
                             static_cast<std::uint8_t>(table.Encode(ch) & 0xFF)),
                ch);
      EXPECT_EQ(utf8 >> 24, ch < 0x800 ? 2u : 3u);
      if (ch >= 0x800) {
        EXPECT_EQ(table.KeyOfWide(static_cast<std::uint16_t>(ch)), TGb2312Table::PairKey(r, c));
      }
    }
  }
  EXPECT_EQ(seen, 7445);
  EXPECT_EQ(table.Decode(0x30, 0x21), U'\u554A');  // 啊, the first character of level 1
  EXPECT_EQ(table.Decode(0x7E, 0x7D), 0u);         // "~}" names no character
  EXPECT_EQ(table.Encode(U'\u00B7' + 1), 0u);
  EXPECT_EQ(table.Encode(U'\U0001F600'), 0u);
  for (char32_t ch = 0; ch < 0x800; ++ch) EXPECT_EQ(table.KeyOfWide(static_cast<std::uint16_t>(ch)), 0u);
}

// The middle dot and the dash as CP936 reads them, which is what input methods commit (沁园春·长沙,
// —— for "_"): both directions agree, and iconv's forms of the two pairs still encode to them.
struct TPairCase {
  const char* Name;
  std::uint8_t Row, Column;
  char32_t Decoded;
  std::vector<char32_t> EncodedFrom;
};

class ReadAsCp936 : public ::testing::TestWithParam<TPairCase> {};

TEST_P(ReadAsCp936, DecodesAndEncodesTheOneWay) {
  const TPairCase& c = GetParam();
  const TGb2312Table& table = Table();
  EXPECT_EQ(table.Decode(c.Row, c.Column), c.Decoded);
  for (const char32_t ch : c.EncodedFrom)
    EXPECT_EQ(table.Encode(ch), c.Row << 8 | c.Column) << std::hex << static_cast<unsigned>(ch);
}

INSTANTIATE_TEST_SUITE_P(
    Gb2312Table, ReadAsCp936,
    ::testing::Values(TPairCase{"MiddleDot", 0x21, 0x24, U'\u00B7', {U'\u00B7', U'\u30FB'}},
                      TPairCase{"Dash", 0x21, 0x2A, U'\u2014', {U'\u2014', U'\u2015'}},
                      TPairCase{"IdeographicFullStop", 0x21, 0x23, U'\u3002', {U'\u3002'}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Gb2312Codec, TheMiddleDotAndTheDashAsTypedAndDrawn) {
  // The 8-bit form that keys, commits and pastes in Off HZ send, and the window draws.
  const tavlin::TGb2312Codec codec;
  EXPECT_EQ(codec.Encode(U'\u00B7'), "\xA1\xA4");
  EXPECT_EQ(codec.Encode(U'\u2014'), "\xA1\xAA");
  EXPECT_EQ(codec.Decode(0xA1, 0xA4), std::optional<char32_t>(U'\u00B7'));
  EXPECT_EQ(codec.Decode(0xA1, 0xAA), std::optional<char32_t>(U'\u2014'));
}

TEST(HzConverters, TheMiddleDotAndTheDashGoBothWays) {
  const TGb2312Table& table = Table();
  std::string hz;
  TUtf8ToHz encode(table, TErrorMode::Strict);
  ASSERT_TRUE(encode.Convert("\xE6\xB2\x81\xC2\xB7\xE2\x80\x94\xE2\x80\x95\xE3\x83\xBB", hz));  // 沁·—―・
  ASSERT_TRUE(encode.Finish(hz));
  EXPECT_EQ(hz, "~{G_!$!*!*!$~}");
  std::string utf8;
  THzToUtf8 decode(table, TErrorMode::Strict);
  ASSERT_TRUE(decode.Convert(hz, utf8));
  EXPECT_EQ(utf8, "\xE6\xB2\x81\xC2\xB7\xE2\x80\x94\xE2\x80\x94\xC2\xB7");
}

}  // namespace
}  // namespace tavlin::hz

// The host decoders on streams: the tricky ones decoded whole, cut at any one or two places and byte by
// byte, all alike; the encoders' own forms; the encodings' names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/host_encoding.h"
#include "tests/core/host_test_iconv.h"

namespace tavlin {
namespace {

using E = THostEncoding;

std::u32string DecodePieces(E encoding, const std::vector<std::string>& pieces) {
  auto decoder = MakeHostDecoder(encoding);
  std::u32string out;
  for (const auto& piece : pieces) decoder->Decode(piece, out);
  decoder->Finish(out);
  return out;
}

struct TStreamCase {
  E Encoding;
  std::string Bytes;
  std::u32string Text;
};

const TStreamCase kStreams[] = {
    // GB18030: four-byte codes, whole and cut; those that stop short give one U+FFFD for the lead
    // and the rest decoded again.
    {E::Gb18030, "\x94\x39\xFC\x36", U"\U0001F600"},
    {E::Gb18030,
     "a\x81\x30\x81\x30"
     "b",
     U"a\u0080b"},
    {E::Gb18030, "\xE3\x32\x9A\x35", U"\U0010FFFF"},
    {E::Gb18030, "\xE3\x32\x9A\x36", U"\uFFFD"},  // beyond U+10FFFF: one for the four
    {E::Gb18030, "\x84\x31\xA5\x30", U"\uFFFD"},  // beyond the codes for the BMP
    {E::Gb18030,
     "\x81\x30"
     "A",
     U"\uFFFD"
     "0A"},
    {E::Gb18030,
     "\x81\x30\x81"
     "A",
     U"\uFFFD"
     "0\u4E04"},  // 81 41 is a pair of its own
    {E::Gb18030, "\x81\x30\x81\xFF",
     U"\uFFFD"
     "0\uFFFD"},
    {E::Gb18030, "\x81\x30\x1B[m",
     U"\uFFFD"
     "0\x1B[m"},
    {E::Gb18030, "\xD6\xD0\xCE\xC4\xA2\xE3", U"\u4E2D\u6587\u20AC"},
    {E::Gb18030, "\xD6\x1B[m", U"\uFFFD\x1B[m"},
    {E::Gb18030,
     "\x80\xFF"
     "A",
     U"\uFFFD\uFFFD"
     "A"},
    {E::Gb18030, "\x81\x30", U"\uFFFD"},  // cut off by the end: one for what is held
    {E::Gb18030, "\x81\x30\x81", U"\uFFFD"},
    // GBK and GB2312: a lead byte and a byte that name nothing give U+FFFD, and the byte decoded again
    // when it is ASCII.
    {E::Gbk, "\xD6\xD0\xCE\xC4\x88\xD2", U"\u4E2D\u6587\u5803"},
    {E::Gbk, "\x81\x40\x80", U"\u4E02\u20AC"},
    {E::Gbk,
     "\xA1"
     "A",
     U"\uFFFD"
     "A"},
    {E::Gbk,
     "\xD6"
     "A",
     U"\u8AE5"},  // 0x40 to 0x7E are trail bytes too
    {E::Gbk, "\xD6\x1B[1m", U"\uFFFD\x1B[1m"},
    {E::Gbk,
     "\xD6\xFF"
     "A",
     U"\uFFFD"
     "A"},
    {E::Gbk, "\xFF\xD6", U"\uFFFD\uFFFD"},
    {E::Gb2312, "\xD6\xD0\xCE\xC4\xA1\xA4", U"\u4E2D\u6587\u30FB"},
    {E::Gb2312,
     "\xD6"
     "A",
     U"\uFFFD"
     "A"},
    {E::Gb2312,
     "\x81"
     "A\xD6\x81",
     U"\uFFFD"
     "A\uFFFD"},  // 0x81 leads nothing in GB2312
    {E::Gb2312, "\xD6\x0D\x0A", U"\uFFFD\r\n"},
    // Big5: 0x40 to 0x7E are trail bytes too, so a lead then "A" may be a character.
    {E::Big5, "\xA4\xA4\xA4\xE5\xC5\xE9\xA3\xE1", U"\u4E2D\u6587\u9AD4\u20AC"},
    {E::Big5,
     "\xA4"
     "A",
     U"\u4E59"},
    {E::Big5, "\xA4\x1B[m", U"\uFFFD\x1B[m"},
    {E::Big5,
     "\xFE"
     "A",
     U"\uFFFD"
     "A"},
    {E::Big5, "\x80\xFF", U"\uFFFD\uFFFD"},
    {E::Big5, "\xA4", U"\uFFFD"},
    // UTF-8: one U+FFFD for each longest start of a sequence that cannot go on.
    {E::Utf8, "\xE4\xB8\xAD\xF0\x9F\x98\x80\xC2\x80", U"\u4E2D\U0001F600\u0080"},
    {E::Utf8, "\xC0\xAF", U"\uFFFD\uFFFD"},                      // overlong
    {E::Utf8, "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD"},            // overlong
    {E::Utf8, "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},            // a surrogate
    {E::Utf8, "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
    {E::Utf8,
     "\xF0\x9F\x98"
     "A",
     U"\uFFFD"
     "A"},
    {E::Utf8, "\xE4\xB8\x1B[m", U"\uFFFD\x1B[m"},
    {E::Utf8, "\xE4\xB8\xE4\xB8\xAD", U"\uFFFD\u4E2D"},
    {E::Utf8, "\x80\xBF\xFF\xFE", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    {E::Utf8, "\xF0\x9F\x98", U"\uFFFD"},
    // HZ: "~" cut from what follows it, controls inside a run, and bad escapes.
    {E::Hz, "~{VPND~}a~~b~\nc", U"\u4E2D\u6587a~bc"},
    {E::Hz, "~{VP\r\nND~}", U"\u4E2D\r\n\u6587"},
    {E::Hz, "~{V\x1B[m", U"\uFFFD\x1B\u578C"},  // "[m" is a pair in GB mode
    {E::Hz, "~x~{~x", U"\uFFFDx\uFFFD\uFFFD"},
    {E::Hz, "~{VP\x80ND", U"\u4E2D\uFFFD\u6587"},
    {E::Hz, "a~", U"a\uFFFD"},
    {E::Hz, "~{V", U"\uFFFD"},
};

std::string Shown(const std::u32string& text) {
  std::string shown;
  for (char32_t ch : text)
    shown +=
        (ch >= 0x20 && ch < 0x7F) ? std::string(1, static_cast<char>(ch)) : "<" + std::to_string(ch) + ">";
  return shown;
}

TEST(HostStream, TrickyStreamsDecodeTheSameWholeAndCutAnywhere) {
  for (const auto& c : kStreams) {
    const std::string name =
        std::string(HostEncodingName(c.Encoding)) + " stream " + ::testing::PrintToString(c.Bytes);
    EXPECT_EQ(Shown(DecodePieces(c.Encoding, {c.Bytes})), Shown(c.Text)) << name;
    std::vector<std::string> bytes;
    for (char b : c.Bytes) bytes.emplace_back(1, b);
    EXPECT_EQ(Shown(DecodePieces(c.Encoding, bytes)), Shown(c.Text)) << name << " byte by byte";
    for (std::size_t i = 0; i <= c.Bytes.size(); ++i)
      for (std::size_t j = i; j <= c.Bytes.size(); ++j)
        EXPECT_EQ(Shown(DecodePieces(c.Encoding,
                                     {c.Bytes.substr(0, i), c.Bytes.substr(i, j - i), c.Bytes.substr(j)})),
                  Shown(c.Text))
            << name << " cut at " << i << " and " << j;
  }
}

TEST(HostStream, ResetForgetsHeldBytesAndTheHzMode) {
  const struct {
    E Encoding;
    std::string Before, After;
    std::u32string Text;
  } cases[] = {
      {E::Gb18030, "\x94\x39", "A", U"A"}, {E::Gbk, "\xD6", "A", U"A"}, {E::Utf8, "\xE4\xB8", "A", U"A"},
      {E::Hz, "~{", "VP", U"VP"},          {E::Hz, "~", "{", U"{"},
  };
  for (const auto& c : cases) {
    auto decoder = MakeHostDecoder(c.Encoding);
    std::u32string out;
    decoder->Decode(c.Before, out);
    decoder->Reset();
    out.clear();
    decoder->Decode(c.After, out);
    decoder->Finish(out);
    EXPECT_EQ(Shown(out), Shown(c.Text)) << HostEncodingName(c.Encoding);
  }
}

TEST(HostStream, EncodersWriteTheHostsFormsAndCountWhatTheyLack) {
  const struct {
    E Encoding;
    std::u32string Text;
    std::string Bytes;
    std::size_t Missing;
  } cases[] = {
      {E::Gb2312, U"\u6C81\u56ED\u6625\u00B7\u957F\u6C99", "\xC7\xDF\xD4\xB0\xB4\xBA\xA1\xA4\xB3\xA4\xC9\xB3",
       0},
      {E::Gb2312, U"\u2014\u2014", "\xA1\xAA\xA1\xAA", 0},
      {E::Gb2312, U"a\u9AD4\u5803\U0001F600b", "a???b", 3},
      {E::Gbk, U"\u9AD4\u5803\u20AC\U0001F600", "\xF3\x77\x88\xD2\x80?", 1},
      {E::Gb18030, U"\u9AD4\u5803\U0001F600\u20AC\u0080",
       "\xF3\x77\x88\xD2\x94\x39\xFC\x36\xA2\xE3\x81\x30\x81\x30", 0},
      {E::Big5, U"\u9AD4\u5803\U0001F600\u0080", "\xC5\xE9???", 3},
      {E::Utf8, U"\u9AD4\U0001F600", "\xE9\xAB\x94\xF0\x9F\x98\x80", 0},
      {E::Utf8, std::u32string{0xD800, 0x110000, 'a'}, "??a", 2},
      {E::Gb18030, std::u32string{0xDFFF, 0x110000}, "??", 2},
      // HZ: a run opened before the first Chinese character and closed before ASCII and at the end.
      {E::Hz, U"\u4E2D\u6587a~\u00B7", "~{VPND~}a~~~{!$~}", 0},
      {E::Hz, U"~\u4E2D\u9AD4\u6587\n", "~~~{VP~}?~{ND~}\n", 1},
      {E::Hz, U"", "", 0},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    EXPECT_EQ(MakeHostEncoder(c.Encoding)->Encode(c.Text, out), c.Missing)
        << HostEncodingName(c.Encoding) << " " << Shown(c.Text);
    EXPECT_EQ(::testing::PrintToString(out), ::testing::PrintToString("x" + c.Bytes))
        << HostEncodingName(c.Encoding);
  }
}

TEST(HostEncodingNames, KnownNamesAndAliasesInAnyCaseAndAClearErrorForOthers) {
  const struct {
    const char* Name;
    std::optional<E> Encoding;
  } cases[] = {
      {"gb2312", E::Gb2312},
      {"GBK", E::Gbk},
      {"gb18030", E::Gb18030},
      {"Big5", E::Big5},
      {"utf-8", E::Utf8},
      {"UTF8", E::Utf8},
      {"hz", E::Hz},
      {"cp936", E::Gbk},
      {"CP950", E::Big5},
      {"euc-cn", E::Gb2312},
      {"latin1", std::nullopt},
      {"", std::nullopt},
      {"utf-8 ", std::nullopt},
      {"gb", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseHostEncoding(c.Name), c.Encoding) << c.Name;
  for (E e : {E::Gb2312, E::Gbk, E::Gb18030, E::Big5, E::Utf8, E::Hz}) {
    EXPECT_EQ(ParseHostEncoding(HostEncodingName(e)), e);
    EXPECT_NE(MakeHostDecoder(e), nullptr);
    EXPECT_NE(MakeHostEncoder(e), nullptr);
  }
  EXPECT_EQ(UnknownHostEncodingMessage("latin1"),
            "unknown encoding \"latin1\": use gb2312, gbk, gb18030, big5, utf-8 or hz");
}

// Python's "hz" codec with errors="replace" decoding bytes written to a file of their own.
std::optional<std::u32string> PythonHz(const std::string& bytes) {
  char path[] = "/tmp/tavlin-hz-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return std::nullopt;
  const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  close(fd);
  std::optional<std::u32string> text;
  if (written) {
    const std::string command =
        std::string(
            "python3 -c 'import sys; sys.stdout.buffer.write(open(sys.argv[1], \"rb\")"
            ".read().decode(\"hz\", \"replace\").encode(\"utf-32-le\"))' ") +
        path;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      std::u32string out;
      char32_t ch;
      while (std::fread(&ch, sizeof ch, 1, pipe) == 1) out += ch;
      if (pclose(pipe) == 0) text = out;
    }
  }
  unlink(path);
  return text;
}

// The HZ decoder reads as Python's codec does, but for controls inside a run (see host_hz_decoder.cpp).
TEST(HostHzStream, DecodesAsPythonsCodecOutsideControlsInARun) {
  for (const std::string bytes : {"~{VPND~}a~~b~\nc", "~x~{~x", "~{VP\x80ND", "a~", "~{V", "~{V~}", "~{!~}x",
                                  "~{~~~}~\r", "~}~{!!~{", "\xB0\xA1~{0!~}\xFF"}) {
    const auto python = PythonHz(bytes);
    ASSERT_TRUE(python.has_value()) << "python3 did not decode " << ::testing::PrintToString(bytes);
    EXPECT_EQ(Shown(DecodePieces(E::Hz, {bytes})), Shown(*python)) << ::testing::PrintToString(bytes);
  }
}

// HZ against GB2312's iconv: every pair in a run, and every character encoded.
TEST(HostHzTable, EveryGb2312PairInARunDecodesAndEveryCharacterEncodesAsIconvSays) {
  testing::TIconvReference iconv("GB2312");
  ASSERT_TRUE(iconv.Ok());
  auto decoder = MakeHostDecoder(E::Hz);
  int mismatches = 0;
  for (unsigned row = 0x21; row <= 0x7E; ++row)
    for (unsigned column = 0x21; column <= 0x7E; ++column) {
      const auto ch = iconv.Decode({static_cast<char>(row | 0x80), static_cast<char>(column | 0x80)});
      const std::string run = "~{" + std::string{static_cast<char>(row), static_cast<char>(column)} + "~}";
      std::u32string out;
      decoder->Reset();
      decoder->Decode(run, out);
      decoder->Finish(out);
      // A pair GB2312 lacks: U+FFFD for its first byte, and its second tried as the first of another.
      const bool ok = ch ? out == std::u32string(1, *ch) : !out.empty() && out[0] == 0xFFFD;
      if (!ok && ++mismatches < 10) ADD_FAILURE() << "HZ pair " << row << " " << column << ": " << Shown(out);
    }
  auto encoder = MakeHostEncoder(E::Hz);
  for (char32_t ch = 0x80; ch <= 0x10FFFF; ++ch) {
    std::optional<std::string> pair = ch == 0xB7 ? "\xA1\xA4" : ch == 0x2014 ? "\xA1\xAA" : iconv.Encode(ch);
    if (ch >= 0xD800 && ch < 0xE000) pair.reset();
    if (pair && pair->size() != 2) pair.reset();  // the tag characters, which iconv writes as nothing
    std::string out;
    const std::size_t missing = encoder->Encode(std::u32string(1, ch), out);
    const std::string expected =
        pair
            ? "~{" + std::string{static_cast<char>((*pair)[0] & 0x7F), static_cast<char>((*pair)[1] & 0x7F)} +
                  "~}"
            : "?";
    if ((out != expected || missing != (pair ? 0u : 1u)) && ++mismatches < 10)
      ADD_FAILURE() << "HZ encoding of " << static_cast<unsigned>(ch) << ": "
                    << ::testing::PrintToString(out);
  }
  EXPECT_EQ(mismatches, 0);
}

// UTF-8 against iconv: every character encoded and decoded back, and every sequence of two and three
// bytes decoded as iconv has it (one character) or refused from its first byte.
TEST(HostUtf8Table, EveryCharacterAndEveryShortSequenceAsIconvSays) {
  testing::TIconvReference iconv("UTF-8");
  ASSERT_TRUE(iconv.Ok());
  auto decoder = MakeHostDecoder(E::Utf8);
  auto encoder = MakeHostEncoder(E::Utf8);
  int mismatches = 0;
  auto decode = [&](const std::string& bytes) {
    std::u32string out;
    decoder->Decode(bytes, out);
    decoder->Finish(out);
    return out;
  };
  for (char32_t ch = 0; ch <= 0x10FFFF; ++ch) {
    if (ch >= 0xD800 && ch < 0xE000) continue;
    const auto bytes = iconv.Encode(ch);
    std::string out;
    encoder->Encode(std::u32string(1, ch), out);
    if ((!bytes || out != *bytes || decode(out) != std::u32string(1, ch)) && ++mismatches < 10)
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(ch) << ": " << ::testing::PrintToString(out);
  }
  for (unsigned b0 = 0x80; b0 <= 0xFF; ++b0)
    for (unsigned b1 = 0; b1 <= 0xFF; ++b1)
      for (unsigned b2 = 0; b2 <= (b0 >= 0xE0 ? 0xFFu : 0u); ++b2) {
        std::string bytes{static_cast<char>(b0), static_cast<char>(b1)};
        if (b0 >= 0xE0) bytes += static_cast<char>(b2);
        const auto ch = iconv.Decode(bytes);
        const std::u32string out = decode(bytes);
        const bool ok = ch ? out == std::u32string(1, *ch) : !out.empty() && out[0] == 0xFFFD;
        if (!ok && ++mismatches < 10) ADD_FAILURE() << ::testing::PrintToString(bytes) << ": " << Shown(out);
      }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace tavlin

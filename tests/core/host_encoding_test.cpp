// Every character of each host encoding, decoded and encoded, against glibc's iconv: the reference
// tables are made here, from iconv, code by code. Python's codecs are a second witness: where they
// and iconv disagree, the disagreement must be one of those listed and decided below.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/host_encoding.h"
#include "tests/core/host_iconv_reference.h"

namespace tavlin {
namespace {

using testing::TIconvReference;

std::string Hex(const std::string& bytes) {
  std::string text;
  char part[4];
  for (unsigned char b : bytes) {
    std::snprintf(part, sizeof part, "%02X", b);
    text += part;
  }
  return text;
}

std::string Chars(const std::u32string& text) {
  std::string shown;
  char part[16];
  for (char32_t ch : text) {
    std::snprintf(part, sizeof part, "%sU+%04X", shown.empty() ? "" : " ", static_cast<unsigned>(ch));
    shown += part;
  }
  return shown;
}

// Mismatches counted, the first few kept to be told.
class TMismatches {
 public:
  void Add(const std::string& what) {
    if (Count++ < 12) Told += "\n  " + what;
  }
  int Count = 0;
  std::string Told;
};

std::u32string DecodeWhole(THostDecoder& decoder, const std::string& bytes) {
  std::u32string out;
  decoder.Decode(bytes, out);
  decoder.Finish(out);
  return out;
}

struct TTableCase {
  THostEncoding Encoding;
  const char* Iconv;
  const char* Python;
  unsigned LeadFirst;  // the first byte that begins a pair
  bool FourByte;
};

const TTableCase kTableCases[] = {
    {THostEncoding::Gb2312, "GB2312", "gb2312", 0xA1, false},
    {THostEncoding::Gbk, "GBK", "gbk", 0x81, false},
    {THostEncoding::Gb18030, "GB18030", "gb18030", 0x81, true},
    {THostEncoding::Big5, "CP950", "cp950", 0x81, false},
};

class HostEncodingTable : public ::testing::TestWithParam<TTableCase> {};

// Every code: a byte alone, every pair and (GB18030) every four-byte code. What iconv refuses is one
// U+FFFD, and an ASCII trail after it is itself.
TEST_P(HostEncodingTable, DecodesEveryCodeAsIconvDoes) {
  const TTableCase& c = GetParam();
  TIconvReference iconv(c.Iconv);
  ASSERT_TRUE(iconv.Ok()) << c.Iconv;
  auto decoder = MakeHostDecoder(c.Encoding);
  TMismatches mismatches;
  int characters = 0;
  auto check = [&](const std::string& bytes, std::u32string expected) {
    const std::u32string got = DecodeWhole(*decoder, bytes);
    if (got != expected) mismatches.Add(Hex(bytes) + ": " + Chars(got) + ", iconv " + Chars(expected));
  };
  for (int b = 0x80; b <= 0xFF; ++b) {
    const auto ch = iconv.Decode(std::string(1, static_cast<char>(b)));
    // Decided: a byte alone that iconv takes for a C1 control (0x80 in BIG5) is no character.
    const bool character = ch && *ch >= 0xA0;
    if (b < static_cast<int>(c.LeadFirst) || b == 0xFF) check(std::string(1, static_cast<char>(b)), {character ? *ch : 0xFFFD});
    characters += character;
  }
  for (unsigned lead = c.LeadFirst; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFF; ++trail) {
      const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      if (c.FourByte && trail >= 0x30 && trail <= 0x39) continue;
      const auto ch = iconv.Decode(bytes);
      if (ch) {
        ++characters;
        check(bytes, {*ch});
      } else {
        check(bytes, trail < 0x80 ? std::u32string{0xFFFD, trail} : std::u32string{0xFFFD});
      }
    }
  }
  if (c.FourByte) {
    for (unsigned b1 = 0x81; b1 <= 0xFE; ++b1)
      for (unsigned b2 = 0x30; b2 <= 0x39; ++b2)
        for (unsigned b3 = 0x81; b3 <= 0xFE; ++b3)
          for (unsigned b4 = 0x30; b4 <= 0x39; ++b4) {
            const std::string bytes{static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3),
                                    static_cast<char>(b4)};
            const auto ch = iconv.Decode(bytes);
            characters += ch.has_value();
            check(bytes, {ch ? *ch : 0xFFFD});
          }
  }
  EXPECT_EQ(mismatches.Count, 0) << c.Iconv << mismatches.Told;
  // A check that the reference is the one meant: each encoding holds thousands of characters.
  EXPECT_GT(characters, 7000) << c.Iconv;
}

// Decided: GB2312 has U+30FB and U+2015 where CP936 has U+00B7 and U+2014 (A1A4, A1AA); input methods
// commit the latter, so GB2312 takes them too.
std::optional<std::string> GbExtra(THostEncoding encoding, char32_t ch) {
  if (encoding != THostEncoding::Gb2312 && encoding != THostEncoding::Hz) return std::nullopt;
  if (ch == 0xB7) return "\xA1\xA4";
  if (ch == 0x2014) return "\xA1\xAA";
  return std::nullopt;
}

// What iconv encodes a character to, as the encoder must; none for "?".
std::optional<std::string> ReferenceEncoding(TIconvReference& iconv, THostEncoding encoding, char32_t ch) {
  if (auto extra = GbExtra(encoding, ch)) return extra;
  if (ch >= 0xD800 && ch < 0xE000) return std::nullopt;
  auto bytes = iconv.Encode(ch);
  // Decided: iconv writes nothing for the tag characters, U+E0000 to U+E007F; they go as "?", counted.
  if (bytes && bytes->empty()) return std::nullopt;
  // Decided: a character iconv writes as one byte 0x80 to 0xFF is a C1 control in BIG5 (U+0080), none.
  if (bytes && bytes->size() == 1 && static_cast<unsigned char>((*bytes)[0]) >= 0x80 && ch < 0xA0)
    return std::nullopt;
  return bytes;
}

TEST_P(HostEncodingTable, EncodesEveryCharacterAsIconvDoes) {
  const TTableCase& c = GetParam();
  TIconvReference iconv(c.Iconv);
  ASSERT_TRUE(iconv.Ok()) << c.Iconv;
  auto encoder = MakeHostEncoder(c.Encoding);
  TMismatches mismatches;
  std::string got;
  for (char32_t ch = 0; ch <= 0x10FFFF; ++ch) {
    const auto expected = ReferenceEncoding(iconv, c.Encoding, ch);
    got.clear();
    const std::size_t missing = encoder->Encode(std::u32string(1, ch), got);
    if (got != expected.value_or("?") || missing != (expected ? 0u : 1u)) {
      char what[16];
      std::snprintf(what, sizeof what, "U+%04X", static_cast<unsigned>(ch));
      mismatches.Add(std::string(what) + ": " + Hex(got) + " (" + std::to_string(missing) + " missing), iconv " +
                     (expected ? Hex(*expected) : "none"));
    }
  }
  EXPECT_EQ(mismatches.Count, 0) << c.Iconv << mismatches.Told;
}

INSTANTIATE_TEST_SUITE_P(Encodings, HostEncodingTable, ::testing::ValuesIn(kTableCases),
                         [](const auto& info) { return std::string(info.param.Python); });

}  // namespace
}  // namespace tavlin

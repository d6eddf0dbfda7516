// Every character of each host encoding, decoded and encoded, against glibc's iconv: the reference
// tables are made here, from iconv, code by code. Python's codecs are a second witness: where they
// and iconv disagree, the disagreement must be one of those listed and decided below.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/host_encoding.h"
#include "tests/core/host_test_iconv.h"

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
    if (b < static_cast<int>(c.LeadFirst) || b == 0xFF)
      check(std::string(1, static_cast<char>(b)), {character ? *ch : 0xFFFD});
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
      mismatches.Add(std::string(what) + ": " + Hex(got) + " (" + std::to_string(missing) +
                     " missing), iconv " + (expected ? Hex(*expected) : "none"));
    }
  }
  EXPECT_EQ(mismatches.Count, 0) << c.Iconv << mismatches.Told;
}

// Python's codec for the encoding, read from tests/core/host_test_python_codecs.py (see its layout there).
std::vector<std::uint32_t> PythonTables(const char* codec) {
  const char* source = std::getenv("TAVLIN_SOURCE");
  const std::string command =
      std::string("python3 ") + (source ? source : ".") + "/tests/core/host_test_python_codecs.py " + codec;
  std::vector<std::uint32_t> values;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return values;
  std::uint32_t buffer[4096];
  while (const size_t n = std::fread(buffer, sizeof buffer[0], 4096, pipe))
    values.insert(values.end(), buffer, buffer + n);
  if (pclose(pipe) != 0) values.clear();
  return values;
}

// A run of codes where Python and iconv disagree the same way.
struct TDisagreement {
  std::string What;  // "decode" or "encode", and how they disagree
  std::uint32_t First, Last;
  int Count;
};

std::string DescribeDisagreements(const std::vector<TDisagreement>& list) {
  std::string text;
  char line[160];
  for (const auto& d : list) {
    std::snprintf(line, sizeof line, "\n  %s %X-%X (%d)", d.What.c_str(), d.First, d.Last, d.Count);
    text += line;
  }
  return text;
}

// Where Python's codecs and iconv disagree, as runs of codes (pairs by lead << 8 | trail, four-byte
// codes as four bytes, characters by value) and how. The host encodings follow iconv in each:
// - GBK: 0x80 is U+20AC, as in CP936 (and the WHATWG standard); Python has it in neither way.
// - GB18030: iconv maps the vertical forms (A6D9-A6F3), U+1E3F (A8BC; U+E7C7 at 8135F437) and FE51-FEA0
//   to the characters GB18030-2005 and -2022 name (U+FE10-FE19, U+9FB4-9FBB, U+20087 and so on), where
//   Python keeps the private-use characters of GB18030-2000; the four-byte codes that went with those
//   are then no characters (82359037-82359134, 84318236-84318335).
// - Big5: iconv's CP950 maps the ETEN extensions C6A1-C7FC and C7FD-C8FE to private use, as Windows
//   does, where Python has kana, Cyrillic and circled numbers. The ETEN tables themselves disagree
//   (Python's C6A1 is U+30FE, iconv's BIG5-HKSCS and the WHATWG standard's U+2460), so CP950 stands.
//   Python refuses 0x80, which iconv takes for U+0080 (decided: none, as a C1 control must not come
//   from a stray byte); Python also encodes some characters Big5 lacks to look-alikes (U+00A2 to
//   U+00A5, U+2022, U+FF64 ...), which iconv refuses and the encoder sends as "?".
const std::map<std::string, std::string> kDecidedDisagreements{
    {"gb2312", ""},
    {"gbk",
     "\n  decode, Python none 80-80 (1)"
     "\n  encode, Python none 20AC-20AC (1)"},
    {"gb18030",
     "\n  decode, differ A6D9-A6F3 (10)"
     "\n  decode, differ A8BC-A8BC (1)"
     "\n  decode, differ FE51-FEA0 (14)"
     "\n  decode, differ 8135F437-8135F437 (1)"
     "\n  decode, iconv none 82359037-82359134 (8)"
     "\n  decode, iconv none 84318236-84318335 (10)"
     "\n  encode, differ 1E3F-1E3F (1)"
     "\n  encode, differ 9FB4-9FBB (8)"
     "\n  encode, iconv none E78D-E796 (10)"
     "\n  encode, differ E7C7-E7C7 (1)"
     "\n  encode, iconv none E816-E864 (14)"
     "\n  encode, differ FE10-FE19 (10)"
     "\n  encode, differ 20087-200CC (3)"
     "\n  encode, differ 215D7-215D7 (1)"
     "\n  encode, differ 2298F-2298F (1)"
     "\n  encode, differ 241FE-241FE (1)"},
    {"cp950",
     "\n  decode, Python none 80-80 (1)"
     "\n  decode, differ C6A1-C7FC (249)"
     "\n  decode, Python none C7FD-C8FE (159)"
     "\n  encode, Python none 80-80 (1)"
     "\n  encode, iconv none A2-A5 (3)"
     "\n  encode, iconv none 401-451 (56)"
     "\n  encode, iconv none 2022-203E (2)"
     "\n  encode, iconv none 223C-223C (1)"
     "\n  encode, iconv none 2460-247D (20)"
     "\n  encode, iconv none 2609-2641 (2)"
     "\n  encode, iconv none 3005-30FE (173)"
     "\n  encode, Python none F6B1-F848 (408)"
     "\n  encode, iconv none FF64-FF64 (1)"},
};

TEST_P(HostEncodingTable, PythonDisagreesWithIconvOnlyWhereDecided) {
  const TTableCase& c = GetParam();
  TIconvReference iconv(c.Iconv);
  ASSERT_TRUE(iconv.Ok()) << c.Iconv;
  const std::vector<std::uint32_t> python = PythonTables(c.Python);
  ASSERT_FALSE(python.empty()) << "python3 gave no tables for " << c.Python;
  std::vector<TDisagreement> found;
  auto note = [&](const std::string& what, std::uint32_t code, std::uint32_t step) {
    if (!found.empty() && found.back().What == what && found.back().Last + step >= code) {
      found.back().Last = code;
      ++found.back().Count;
    } else {
      found.push_back({what, code, code, 1});
    }
  };
  auto kind = [](std::uint32_t p, std::uint32_t i) {
    return p == 0 ? "Python none" : i == 0 ? "iconv none" : "differ";
  };
  std::size_t at = 0;
  auto compare = [&](const std::string& bytes, std::uint32_t code) {
    const std::uint32_t p = python.at(at++), i = iconv.Decode(bytes).value_or(0);
    if (p != i) note(std::string("decode, ") + kind(p, i), code, 0x100);
  };
  for (unsigned b = 0x80; b <= 0xFF; ++b) compare(std::string(1, static_cast<char>(b)), b);
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail)
      compare({static_cast<char>(lead), static_cast<char>(trail)}, lead << 8 | trail);
  if (c.FourByte)
    for (unsigned b1 = 0x81; b1 <= 0xFE; ++b1)
      for (unsigned b2 = 0x30; b2 <= 0x39; ++b2)
        for (unsigned b3 = 0x81; b3 <= 0xFE; ++b3)
          for (unsigned b4 = 0x30; b4 <= 0x39; ++b4)
            compare(
                {static_cast<char>(b1), static_cast<char>(b2), static_cast<char>(b3), static_cast<char>(b4)},
                b1 << 24 | b2 << 16 | b3 << 8 | b4);
  for (char32_t ch = 0x80; ch <= 0x10FFFF; ++ch) {
    const std::uint32_t p = python.at(at++);
    std::uint32_t i = 0;
    if (ch < 0xD800 || ch >= 0xE000)
      if (const auto bytes = iconv.Encode(ch))
        for (std::size_t k = 0; k < bytes->size() && k < 4; ++k)
          i |= static_cast<std::uint32_t>(static_cast<unsigned char>((*bytes)[k])) << 8 * k;
    if (p != i) note(std::string("encode, ") + kind(p, i), ch, 0x100);
  }
  EXPECT_EQ(at, python.size());
  EXPECT_EQ(DescribeDisagreements(found), kDecidedDisagreements.at(c.Python))
      << "the references disagree where nothing was decided: a new iconv or Python? Decide, and say so here";
}

INSTANTIATE_TEST_SUITE_P(Encodings, HostEncodingTable, ::testing::ValuesIn(kTableCases),
                         [](const auto& info) { return std::string(info.param.Python); });

}  // namespace
}  // namespace tavlin

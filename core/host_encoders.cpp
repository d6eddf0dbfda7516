// The host encoders: each character looked up in the tables iconv gave (core/host_encoding_tables.h).
#include <algorithm>

#include "core/host_encoding_codecs.h"

namespace tavlin {
namespace {

using namespace host_tables;

// The one or two bytes of a character in a double-byte table, 0 when it lacks it.
std::uint16_t CodeOf(const TDoubleByteTable& table, char32_t ch) {
  // Two array reads and no search: U+4E2D takes its page number from BmpBlocks[0x4E] and reads
  // entry 0x2D of that page.
  if (ch <= 0xFFFF) return table.BmpPages[table.BmpBlocks[ch >> 8] * 256u + (ch & 0xFF)];
  const TCodeOfChar* const end = table.Codes + table.CodeCount;
  // Above the BMP the sorted Codes are searched. lower_bound stops at the first entry not less
  // than ch, which may be a later character or the end, so both are checked before Code is read.
  const TCodeOfChar* const found =
      std::lower_bound(table.Codes, end, ch, [](const TCodeOfChar& c, char32_t x) { return c.Char < x; });
  return found != end && found->Char == ch ? found->Code : 0;
}

// What input methods commit and CP936 has, where GB2312's own characters are U+30FB and U+2015.
std::uint16_t GbExtraCode(char32_t ch) { return ch == 0xB7 ? 0xA1A4 : ch == 0x2014 ? 0xA1AA : 0; }

// Writes the lead byte first, 0xA1A4 as A1 then A4, and a code up to 0xFF as a single byte. A code
// of 0 would come out as a NUL byte, so callers test for it beforehand.
void PutCode(std::uint16_t code, std::string& out) {
  if (code > 0xFF) out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
}

class TDoubleByteEncoder final : public THostEncoder {
 public:
  TDoubleByteEncoder(const TDoubleByteTable& table, bool gbExtras) : Table(table), GbExtras(gbExtras) {}

  std::size_t Encode(std::u32string_view text, std::string& out) const override {
    std::size_t missing = 0;
    for (const char32_t ch : text) {
      if (ch < 0x80) {
        out += static_cast<char>(ch);
        continue;
      }
      std::uint16_t code = CodeOf(Table, ch);
      if (code == 0 && GbExtras) code = GbExtraCode(ch);
      if (code == 0) {
        out += '?';
        ++missing;
      } else {
        PutCode(code, out);
      }
    }
    return missing;
  }

 private:
  const TDoubleByteTable& Table;
  const bool GbExtras;
};

// Tries the shorter forms first: ASCII, then the table of one- and two-byte codes, then the
// four-byte runs. "?" is left for what none of them holds.
class TGb18030Encoder final : public THostEncoder {
 public:
  std::size_t Encode(std::u32string_view text, std::string& out) const override {
    std::size_t missing = 0;
    for (const char32_t ch : text) {
      if (ch < 0x80) {
        out += static_cast<char>(ch);
      } else if (const std::uint16_t code = CodeOf(kGb18030, ch); code != 0) {
        PutCode(code, out);
      } else if (!PutFourBytes(ch, out)) {
        out += '?';
        ++missing;
      }
    }
    return missing;
  }

 private:
  static bool PutFourBytes(char32_t ch, std::string& out) {
    const TFourByteRun* const runs = kGb18030EncodeRuns;
    const TFourByteRun* const end = runs + kGb18030EncodeRunCount;
    // upper_bound finds the first run that starts after ch, so the run before it is the only one
    // that can hold ch. When there is none before it, ch lies below every run.
    const TFourByteRun* run =
        std::upper_bound(runs, end, ch, [](char32_t c, const TFourByteRun& r) { return c < r.Char; });
    if (run == runs) return false;
    --run;
    // There may be gaps between runs: one with Char 0x100 and Count 4 ends at 0x103, so 0x104 is
    // refused here.
    if (ch - run->Char >= run->Count) return false;
    // Undoes FourByteIndex by taking digits off the low end, in base 10, 126 and 10. Index 12605
    // gives b4 0x35 and leaves 1260, then b3 0x81 and leaves 10, then b2 0x30 and b1 0x82.
    std::uint32_t index = run->Index + (ch - run->Char);
    const char b4 = static_cast<char>(0x30 + index % 10);
    index /= 10;
    const char b3 = static_cast<char>(0x81 + index % 126);
    index /= 126;
    const char b2 = static_cast<char>(0x30 + index % 10);
    const char b1 = static_cast<char>(0x81 + index / 10);
    out += {b1, b2, b3, b4};
    return true;
  }
};

class TUtf8Encoder final : public THostEncoder {
 public:
  std::size_t Encode(std::u32string_view text, std::string& out) const override {
    std::size_t missing = 0;
    for (const char32_t ch : text) {
      if (ch < 0x80) {
        out += static_cast<char>(ch);
      } else if (ch < 0x800) {
        out += {static_cast<char>(0xC0 | ch >> 6), static_cast<char>(0x80 | (ch & 0x3F))};
      } else if (ch >= 0xD800 && ch < 0xE000) {
        // This test must come before the three-byte branch, whose range takes in the surrogates
        // and would encode them.
        out += '?';
        ++missing;
      } else if (ch < 0x10000) {
        out += {static_cast<char>(0xE0 | ch >> 12), static_cast<char>(0x80 | (ch >> 6 & 0x3F)),
                static_cast<char>(0x80 | (ch & 0x3F))};
      } else if (ch < 0x110000) {
        out += {static_cast<char>(0xF0 | ch >> 18), static_cast<char>(0x80 | (ch >> 12 & 0x3F)),
                static_cast<char>(0x80 | (ch >> 6 & 0x3F)), static_cast<char>(0x80 | (ch & 0x3F))};
      } else {
        out += '?';
        ++missing;
      }
    }
    return missing;
  }
};

// GB2312 in 7-bit runs: "~{" before the first Chinese character, "~}" before the next ASCII one and at
// the end, "~" itself as "~~".
class THzEncoder final : public THostEncoder {
 public:
  std::size_t Encode(std::u32string_view text, std::string& out) const override {
    std::size_t missing = 0;
    bool gb = false;
    for (const char32_t ch : text) {
      std::uint16_t code = 0;
      if (ch >= 0x80) {
        code = CodeOf(kGb2312, ch);
        if (code == 0) code = GbExtraCode(ch);
      }
      // code is still 0 for ASCII and for characters without a code, so only two-byte codes enter
      // a run; everything else closes it below.
      if (code > 0xFF) {
        if (!gb) out += "~{";
        gb = true;
        // Clearing the top bit of both bytes gives the 7-bit form: 0xB0A1 goes as 30 21.
        out += {static_cast<char>(code >> 8 & 0x7F), static_cast<char>(code & 0x7F)};
        continue;
      }
      if (gb) out += "~}";
      gb = false;
      if (ch == '~') {
        out += "~~";
      } else if (ch < 0x80) {
        out += static_cast<char>(ch);
      } else {
        out += '?';
        ++missing;
      }
    }
    // Closes a run the text ended in, since the next call starts with gb false and assumes ASCII
    // mode.
    if (gb) out += "~}";
    return missing;
  }
};

}  // namespace

std::unique_ptr<THostEncoder> MakeDoubleByteEncoder(const TDoubleByteTable& Table, bool GbExtras) {
  return std::make_unique<TDoubleByteEncoder>(Table, GbExtras);
}
std::unique_ptr<THostEncoder> MakeGb18030Encoder() { return std::make_unique<TGb18030Encoder>(); }
std::unique_ptr<THostEncoder> MakeUtf8Encoder() { return std::make_unique<TUtf8Encoder>(); }
std::unique_ptr<THostEncoder> MakeHzEncoder() { return std::make_unique<THzEncoder>(); }

}  // namespace tavlin

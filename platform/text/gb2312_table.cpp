#include "platform/text/gb2312_table.h"

#include <iconv.h>

#include <cstdint>
#include <memory>

namespace tavlin {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));

// One EUC-CN pair through iconv: its one Unicode character, or 0 when iconv refuses the pair or
// makes anything but a single character of it.
char32_t ConvertPair(iconv_t cd, std::uint8_t lead, std::uint8_t trail) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  unsigned char out[8];
  char* inp = in;
  char* outp = reinterpret_cast<char*>(out);
  size_t inLeft = sizeof in, outLeft = sizeof out;
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return 0;
  if (sizeof out - outLeft != 4) return 0;
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24);
}

std::uint32_t PackedUtf8(char32_t ch) {
  if (ch < 0x800) return 2u << 24 | (0x80 | (ch & 0x3F)) << 8 | (0xC0 | ch >> 6);
  return 3u << 24 | (0x80 | (ch & 0x3F)) << 16 | (0x80 | (ch >> 6 & 0x3F)) << 8 | (0xE0 | ch >> 12);
}

}  // namespace

const TGb2312Table* TGb2312Table::Get() {
  static const std::unique_ptr<TGb2312Table> table = [] {
    std::unique_ptr<TGb2312Table> t(new TGb2312Table);
    if (!t->Build()) t.reset();
    return t;
  }();
  return table.get();
}

bool TGb2312Table::Build() {
  const iconv_t cd = iconv_open("UTF-32LE", "GB2312");
  if (cd == kNoConverter) return false;
  for (int r = 0; r < kSide; ++r) {
    for (int c = 0; c < kSide; ++c) {
      const auto row = static_cast<std::uint8_t>(0x21 + r), column = static_cast<std::uint8_t>(0x21 + c);
      const char32_t ch = ConvertPair(cd, row | 0x80, column | 0x80);
      // Encoding is the inverse of this, so a character that two pairs claimed would not
      // round-trip: the first pair keeps it (GB2312 has no such character).
      if (ch < 0x80 || ch > 0xFFFF || (ch >= 0xD800 && ch < 0xE000) || Encode(ch) != 0) continue;
      ToUnicode[static_cast<size_t>(r * kSide + c)] = ch;
      ByPair[PairKey(row, column)] = PackedUtf8(ch);
      if (ch < 0x800)
        FromNarrow[ch] = static_cast<std::uint16_t>(row << 8 | column);
      else
        FromWide[ch] = PairKey(row, column);
      ++Filled;
    }
  }
  iconv_close(cd);
  if (Filled == 0) return false;
  // Two pairs are read as CP936 (and so GBK, GB18030 and Python's "gbk") reads them, the characters
  // that input methods commit and today's texts hold: A1A4 as U+00B7 MIDDLE DOT, where iconv's
  // GB2312 has U+30FB KATAKANA MIDDLE DOT, and A1AA as U+2014 EM DASH, where it has U+2015
  // HORIZONTAL BAR. Both of iconv's characters still encode to their pairs.
  ReadPairAs(0x21, 0x24, U'\u00B7');
  ReadPairAs(0x21, 0x2A, U'\u2014');
  return true;
}

void TGb2312Table::ReadPairAs(std::uint8_t row, std::uint8_t column, char32_t ch) {
  ToUnicode[static_cast<size_t>((row - 0x21) * kSide + (column - 0x21))] = ch;
  ByPair[PairKey(row, column)] = PackedUtf8(ch);
  if (ch < 0x800)
    FromNarrow[ch] = static_cast<std::uint16_t>(row << 8 | column);
  else
    FromWide[ch] = PairKey(row, column);
}

}  // namespace tavlin

#pragma once
// GB2312's characters and their Unicode forms as lookup tables, built once per process from the
// system's iconv (but for the middle dot and the dash, read as CP936 reads them), for converters that go
// through a great many characters: one array access per character each way instead of a call into iconv.
// Standard library and iconv only: the window's keys and drawer, the replay tool and tavlin-hz all convert
// through it.
#include <array>
#include <cstdint>

namespace tavlin {

class TGb2312Table {
 public:
  // A GB2312 character is named by two 7-bit bytes, row and column, each 0x21 to 0x7E: the form
  // HZ carries. The EUC-CN form is the same pair with the high bits set.
  static constexpr int kSide = 94;

  // The table of this process, built at the first call; null when the system's iconv has no
  // GB2312 converter.
  static const TGb2312Table* Get();

  // The character of a 7-bit pair, 0 when the pair names none.
  char32_t Decode(std::uint8_t row, std::uint8_t column) const {
    const unsigned r = row - 0x21u, c = column - 0x21u;
    return r < kSide && c < kSide ? ToUnicode[r * kSide + c] : 0;
  }
  // The 7-bit pair of a character as row << 8 | column, 0 when GB2312 lacks it.
  std::uint16_t Encode(char32_t ch) const {
    if (ch < 0x800) return FromNarrow[ch];
    if (ch > 0xFFFF) return 0;
    const std::uint16_t key = FromWide[ch];
    return static_cast<std::uint16_t>(key << 8 | key >> 8);
  }

  // For the inner loops of converters, a pair as a key: its two bytes as they lie in memory,
  // read as one little-endian 16-bit number (the row in the low byte).
  static std::uint16_t PairKey(std::uint8_t row, std::uint8_t column) {
    return static_cast<std::uint16_t>(row | column << 8);
  }
  // The UTF-8 of the pair with that key: the bytes in the low three bytes of the result, in
  // order, their count (2 or 3) in the top one; 0 when the pair names no character.
  std::uint32_t Utf8OfPair(std::uint16_t key) const { return ByPair[key]; }
  // The key of the pair of a character from U+0800 to U+FFFF, those that take three bytes of
  // UTF-8; 0 when GB2312 lacks it, and for every code point below U+0800, so that an overlong
  // three-byte form finds nothing.
  std::uint16_t KeyOfWide(std::uint16_t ch) const { return FromWide[ch]; }

  // How many pairs name a character (7445 in GB2312).
  int Size() const { return Filled; }

 private:
  TGb2312Table() = default;
  bool Build();
  // Decodes the pair as ch, and encodes ch to it; what the pair decoded to before still encodes to it.
  void ReadPairAs(std::uint8_t row, std::uint8_t column, char32_t ch);

  std::array<char32_t, kSide * kSide> ToUnicode{};
  std::array<std::uint32_t, 0x10000> ByPair{};    // by key
  std::array<std::uint16_t, 0x800> FromNarrow{};  // row << 8 | column
  std::array<std::uint16_t, 0x10000> FromWide{};  // keys; every GB2312 character is in the BMP
  int Filled = 0;
};

}  // namespace tavlin

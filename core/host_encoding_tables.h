#pragma once
// The character tables of the host encodings. They are generated at build time from the system's
// iconv (tools/encoding-tables) and compiled into the core, so decoding costs an array access a
// character and the core needs nothing but the standard library.
#include <cstddef>
#include <cstdint>

namespace tavlin::host_tables {

// A double-byte code is named by its lead byte, 0x81 to 0xFE, and its trail byte, 0x40 to 0xFE:
// PairIndex() of the two. Each encoding takes a part of that square.
inline constexpr int kLeadFirst = 0x81, kLeads = 126;
inline constexpr int kTrailFirst = 0x40, kTrails = 191;
constexpr int PairIndex(unsigned lead, unsigned trail) {
  return static_cast<int>((lead - kLeadFirst) * kTrails + (trail - kTrailFirst));
}

// What iconv encodes a character to: a pair as lead << 8 | trail, or one byte 0x80 to 0xFF.
struct TCodeOfChar {
  char32_t Char;
  std::uint16_t Code;
};

struct TDoubleByteTable {
  const char32_t* Pairs;    // kLeads * kTrails characters by PairIndex(), 0 where a pair names none
  const char16_t* Singles;  // the bytes 0x80 to 0xFF alone, 0 where a byte is no character by itself
  // The codes of the BMP's characters in pages of 256: BmpPages[BmpBlocks[ch >> 8] * 256 + (ch & 0xFF)],
  // 0 where a character has none (page 0 is all 0).
  const std::uint16_t* BmpBlocks;
  const std::uint16_t* BmpPages;
  const TCodeOfChar* Codes;  // sorted by Char: every character above U+007F that encodes to one or two bytes
  std::size_t CodeCount;
};

extern const TDoubleByteTable kGb2312, kGbk, kGb18030, kBig5;

// GB18030's four-byte codes: b1 0x81 to 0xFE, b2 0x30 to 0x39, b3 0x81 to 0xFE, b4 0x30 to 0x39,
// numbered from 0 in that order (FourByteIndex), map to characters in runs where both go up by one.
inline constexpr std::uint32_t FourByteIndex(unsigned b1, unsigned b2, unsigned b3, unsigned b4) {
  return (((b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
}
struct TFourByteRun {
  std::uint32_t Index;  // the first code's FourByteIndex
  char32_t Char;        // its character
  std::uint32_t Count;
};
// The same runs, sorted by index for decoding and by character for encoding (iconv may map the two
// ways differently).
extern const TFourByteRun kGb18030DecodeRuns[];
extern const std::size_t kGb18030DecodeRunCount;
extern const TFourByteRun kGb18030EncodeRuns[];
extern const std::size_t kGb18030EncodeRunCount;

}  // namespace tavlin::host_tables

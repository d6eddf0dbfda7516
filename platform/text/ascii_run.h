#pragma once
// The fast path both converters share: plain ASCII copied a block at a time.
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavlin::hz {

static_assert(std::endian::native == std::endian::little, "the block scan takes byte 0 as the lowest");

// Room past its end that CopyAsciiRun may overwrite in its output.
constexpr int kAsciiRunSlack = 16;

// Copies the bytes from p up to the first '~' or byte above 0x7F, and returns where it stopped.
// Stores whole blocks: o needs kAsciiRunSlack bytes of room beyond what it takes.
inline const unsigned char* CopyAsciiRun(const unsigned char* p, const unsigned char* end, char*& o) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: most runs between two HZ escapes end in the first block, so the
  // loop's exit is easy to predict.
  const __m128i tildes = _mm_set1_epi8('~');
  while (end - p >= 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), block);
    const unsigned stops =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(block, _mm_cmpeq_epi8(block, tildes))));
    if (stops) {
      const int n = std::countr_zero(stops);
      o += n;
      return p + n;
    }
    o += 16;
    p += 16;
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  while (end - p >= 8) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    std::memcpy(o, &w, 8);
    // A byte's high bit marks it when it is above 0x7F or (the zero-byte test on w ^ "~~~~~~~~")
    // a '~'. The lowest mark is exact: borrows only run upwards from a '~'.
    const std::uint64_t tilde = w ^ (kOnes * '~');
    const std::uint64_t stops = (w | ((tilde - kOnes) & ~tilde)) & kHighs;
    if (stops) {
      const int n = std::countr_zero(stops) / 8;
      o += n;
      return p + n;
    }
    o += 8;
    p += 8;
  }
  while (p != end && *p < 0x80 && *p != '~') *o++ = static_cast<char>(*p++);
  return p;
}

}  // namespace tavlin::hz

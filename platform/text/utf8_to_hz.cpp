#include "platform/text/utf8_to_hz.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/ascii_run.h"

namespace tavlin::hz {
namespace {

// The length of the UTF-8 sequence a lead byte opens, and the range its second byte must lie in
// (the later ones lie in 0x80 to 0xBF): this is what rules out overlong forms, surrogates and
// code points above U+10FFFF. Length 0 for a byte that opens no sequence.
struct TLead {
  int Length;
  unsigned char Low, High;
};

constexpr TLead LeadRule(unsigned b) {
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// By table: on input full of faults the rule's chain of tests was a quarter of the time.
constexpr std::array<TLead, 256> kLeads = [] {
  std::array<TLead, 256> leads{};
  for (unsigned b = 0; b < 256; ++b) leads[b] = LeadRule(b);
  return leads;
}();

TLead LeadOf(unsigned char b) { return kLeads[b]; }

// Bad UTF-8 by a table: the reader of a stretch of bytes above 0x7F as a state machine, one load
// per byte and no branch on the byte, because on faulty input (8-bit GB2312, say) which way each
// test of the step goes is a coin toss. Its state is the valid start of a character read so far;
// a byte either goes on with it, completes it, or ends it as a maximal bad piece (one "?") and
// starts anew, as a lead or as a bad piece of its own (another "?").
namespace reader {

// The states: none, or what the next byte must be and whether it completes the character.
struct TState {
  unsigned char Low, High;  // the range the next byte must lie in
  int Next;                 // the state it leads to, or kComplete
  int Length;               // the character's length in bytes
  int Taken;                // bytes of it read so far
};
constexpr int kNone = 0, kComplete = -1;
constexpr TState kStates[] = {
    {0, 0, kNone, 0, 0},            // 0: between characters
    {0x80, 0xBF, kComplete, 2, 1},  // 1: after C2-DF
    {0xA0, 0xBF, 5, 3, 1},          // 2: after E0
    {0x80, 0xBF, 5, 3, 1},          // 3: after E1-EC, EE, EF
    {0x80, 0x9F, 5, 3, 1},          // 4: after ED
    {0x80, 0xBF, kComplete, 3, 2},  // 5: the last of three
    {0x90, 0xBF, 9, 4, 1},          // 6: after F0
    {0x80, 0xBF, 9, 4, 1},          // 7: after F1-F3
    {0x80, 0x8F, 9, 4, 1},          // 8: after F4
    {0x80, 0xBF, 10, 4, 2},         // 9: the third of four
    {0x80, 0xBF, kComplete, 4, 3},  // 10: the last of four
};
constexpr int kStateCount = sizeof kStates / sizeof kStates[0];
static_assert(kStateCount <= 16, "a state times 256 fits in the entry's bits 8 to 11");

constexpr int StateOfLead(unsigned b) {
  const TLead lead = LeadRule(b);
  if (lead.Length == 2) return 1;
  if (lead.Length == 3) return b == 0xE0 ? 2 : b == 0xED ? 4 : 3;
  if (lead.Length == 4) return b == 0xF0 ? 6 : b == 0xF4 ? 8 : 7;
  return kNone;
}

// An entry: the next state times 256 (so that state + byte indexes the table), the number of "?"
// the byte ends (0 to 2), and, when it completes a character, kDone with its length.
constexpr std::uint16_t kMarks = 0x3, kDone = 0x4, kLengthShift = 12;
constexpr std::uint16_t Entry(int state, int marks, int length) {
  return static_cast<std::uint16_t>(state << 8 | marks | (length ? kDone | length << kLengthShift : 0));
}

constexpr std::array<std::uint16_t, kStateCount* 256> kTable = [] {
  std::array<std::uint16_t, kStateCount * 256> table{};
  for (int s = 0; s < kStateCount; ++s) {
    const TState& state = kStates[s];
    for (unsigned b = 0x80; b < 256; ++b) {
      std::uint16_t& e = table[static_cast<size_t>(s) * 256 + b];
      if (s != kNone && b >= state.Low && b <= state.High) {
        e = state.Next == kComplete ? Entry(kNone, 0, state.Length) : Entry(state.Next, 0, 0);
        continue;
      }
      // What was read so far is one bad piece; the byte starts again.
      const int lead = StateOfLead(b);
      e = Entry(lead, (s != kNone) + (lead == kNone), 0);
    }
  }
  return table;
}();

// How many bytes of a character the state has read.
constexpr std::array<int, kStateCount> kTaken = [] {
  std::array<int, kStateCount> taken{};
  for (int s = 0; s < kStateCount; ++s) taken[static_cast<size_t>(s)] = kStates[s].Taken;
  return taken;
}();

}  // namespace reader

#if defined(__SSE2__)
// Sixteen bytes of a stretch at once, each judged from itself and the three before it, which is
// all a maximal bad piece can reach back: the bytes that end a bad piece that began before them
// (Ended), the bytes that are a bad piece of their own (Lone), and the bytes that complete a
// character (Done). Bit i for byte i. The three bytes before p are read when they are of the
// stretch; in its first block ASCII stands for them, and what the block before found is carried.
struct TBlock {
  unsigned Ended, Lone, Done, Pending;  // Pending: a character was under way before the byte
  unsigned Two;                         // of Done, those that end a character of two bytes
};

// The bits set in x; by hand, as the build targets processors that may lack a popcount
// instruction and the library's is a call.
inline unsigned Count(std::uint32_t x) {
  x = x - (x >> 1 & 0x55555555u);
  x = (x & 0x33333333u) + (x >> 2 & 0x33333333u);
  x = (x + (x >> 4)) & 0x0F0F0F0Fu;
  return (x * 0x01010101u) >> 24;
}

// What a block hands on to the next one of its stretch: which of its bytes were second bytes,
// and which third bytes.
struct TCarry {
  __m128i Second = _mm_setzero_si128(), Third = _mm_setzero_si128();
};

// The bytes as signed numbers less 0x80, so that one signed compare splits them: ASCII is below
// 0, continuation bytes 0 to 0x3F, lead bytes 0x42 to 0x74.
inline __m128i Above(__m128i x, int byte) {
  return _mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(byte - 0x80)));
}
inline __m128i Is(__m128i x, int byte) {
  return _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(byte - 0x80)));
}
// v's lanes n places up, the last of before's coming in below.
template <int n>
inline __m128i Shifted(__m128i v, __m128i before) {
  return _mm_or_si128(_mm_slli_si128(v, n), _mm_srli_si128(before, 16 - n));
}

// First: the block that starts the stretch (a parameter of the template so that neither form
// pays for the other's).
template <bool first>
TBlock ClassifyBlock(const unsigned char* p, TCarry& carry) {
  const auto load = [](const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  };
  const auto signedLess80 = [](__m128i v) {
    return _mm_xor_si128(v, _mm_set1_epi8(static_cast<char>(0x80)));
  };
  // At the stretch's start the bytes before it stand as ASCII (zeros).
  const __m128i b0 = load(p);
  const __m128i x0 = signedLess80(b0);
  const __m128i x1 = signedLess80(first ? _mm_slli_si128(b0, 1) : load(p - 1));
  const __m128i x2 = signedLess80(first ? _mm_slli_si128(b0, 2) : load(p - 2));
  const __m128i x3 = signedLess80(first ? _mm_slli_si128(b0, 3) : load(p - 3));
  const __m128i continuation0 = _mm_andnot_si128(Above(x0, 0xBF), Above(x0, 0x7F));
  const __m128i lead0 = _mm_andnot_si128(Above(x0, 0xF4), Above(x0, 0xC1));
  const __m128i lead1 = _mm_andnot_si128(Above(x1, 0xF4), Above(x1, 0xC1));
  const __m128i two1 = _mm_andnot_si128(Above(x1, 0xDF), Above(x1, 0xC1));
  const __m128i two2 = _mm_andnot_si128(Above(x2, 0xDF), Above(x2, 0xC1));
  const __m128i threeOrFour2 = _mm_andnot_si128(Above(x2, 0xF4), Above(x2, 0xDF));
  const __m128i three2 = _mm_andnot_si128(Above(x2, 0xEF), Above(x2, 0xDF));
  const __m128i three3 = _mm_andnot_si128(Above(x3, 0xEF), Above(x3, 0xDF));
  const __m128i four3 = _mm_andnot_si128(Above(x3, 0xF4), Above(x3, 0xEF));
  // A second byte lies in 0x80 to 0xBF, but for E0 (from A0), ED (to 9F), F0 (from 90), F4 (to 8F).
  const __m128i from20 = Above(x0, 0x9F), from10 = Above(x0, 0x8F);
  const __m128i refused =
      _mm_or_si128(_mm_or_si128(_mm_andnot_si128(from20, Is(x1, 0xE0)), _mm_and_si128(from20, Is(x1, 0xED))),
                   _mm_or_si128(_mm_andnot_si128(from10, Is(x1, 0xF0)), _mm_and_si128(from10, Is(x1, 0xF4))));
  const __m128i second = _mm_andnot_si128(refused, _mm_and_si128(lead1, continuation0));
  const __m128i before = first ? _mm_setzero_si128() : carry.Second;
  const __m128i second1 = Shifted<1>(second, before);
  const __m128i third = _mm_and_si128(_mm_and_si128(threeOrFour2, second1), continuation0);
  const __m128i third1 = Shifted<1>(third, first ? _mm_setzero_si128() : carry.Third);
  const __m128i fourth = _mm_and_si128(_mm_and_si128(four3, third1), continuation0);
  carry.Second = second;
  carry.Third = third;
  const __m128i goesOn = _mm_or_si128(_mm_or_si128(second, third), fourth);
  const __m128i done =
      _mm_or_si128(_mm_or_si128(_mm_and_si128(second, two1), _mm_and_si128(third, three2)), fourth);
  // Under way before the byte: the one before it opened a character or went on without ending it.
  const __m128i pending =
      _mm_or_si128(_mm_or_si128(lead1, _mm_andnot_si128(two2, second1)), _mm_andnot_si128(three3, third1));
  const auto bits = [](__m128i v) { return static_cast<unsigned>(_mm_movemask_epi8(v)); };
  const unsigned stops = ~bits(goesOn) & 0xFFFFu;
  return {stops & bits(pending), stops & ~bits(lead0), bits(done), bits(pending),
          bits(_mm_and_si128(second, two1))};
}
#endif

std::string DescribeCodePoint(char32_t ch) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(ch));
  return text;
}

}  // namespace

void TUtf8ToHz::CloseGb(char*& o) {
  if (!Gb) return;
  *o++ = '~';
  *o++ = '}';
  Gb = false;
}

// Under Replace, "?" stands for what was bad; either way the output it follows ends in ASCII mode.
template <class Reason>
int TUtf8ToHz::Fail(int took, std::uint64_t offset, Reason&& reason, char*& o) {
  CloseGb(o);
  if (Errors == TErrorMode::Replace) {
    *o++ = '?';
    return took;
  }
  Failed = true;
  Fault = {offset, reason()};
  return -1;
}

// One character at p, the slow way.
int TUtf8ToHz::Step(const unsigned char* p, const unsigned char* end, bool atEnd, std::uint64_t offset,
                    char*& o) {
  const unsigned char b = p[0];
  if (b < 0x80) {
    CloseGb(o);
    *o++ = static_cast<char>(b);
    if (b == '~') *o++ = '~';
    return 1;
  }
  const TLead lead = LeadOf(b);
  if (lead.Length == 0)
    return Fail(
        1, offset, [b] { return "byte " + DescribeByte(b) + " starts no UTF-8 character"; }, o);
  char32_t ch = b & (0xFF >> (lead.Length + 1));
  for (int i = 1; i < lead.Length; ++i) {
    if (p + i == end)
      return atEnd ? Fail(
                         i, offset,
                         [] { return std::string("a UTF-8 character cut off by the end of the input"); }, o)
                   : 0;
    const unsigned char c = p[i];
    const unsigned char low = i == 1 ? lead.Low : 0x80, high = i == 1 ? lead.High : 0xBF;
    if (c < low || c > high)
      return Fail(
          i, offset, [c] { return "byte " + DescribeByte(c) + " does not continue the UTF-8 character"; }, o);
    ch = ch << 6 | (c & 0x3F);
  }
  const std::uint16_t pair = Table.Encode(ch);
  if (pair == 0)
    return Fail(
        lead.Length, offset, [ch] { return DescribeCodePoint(ch) + " has no GB2312 form"; }, o);
  if (!Gb) {
    *o++ = '~';
    *o++ = '{';
    Gb = true;
  }
  *o++ = static_cast<char>(pair >> 8);
  *o++ = static_cast<char>(pair & 0xFF);
  return lead.Length;
}

// Under Replace, a stretch full of faults (8-bit GB2312 read as UTF-8, say) from p, taken as Step
// would take it: a "?" for each maximal bad piece and for each character GB2312 lacks, a pair for
// a character it has. Stops at an ASCII byte (a character under way there is a bad piece) or at
// last, where a character under way is left, from its first byte, to Step.
TUtf8ToHz::TStretchEnd TUtf8ToHz::ReplaceFaults(const unsigned char* p, const unsigned char* last, char* o,
                                                bool gb) const {
  auto closeGb = [&] {
    if (!gb) return;
    *o++ = '~';
    *o++ = '}';
    gb = false;
  };
  // A character complete at p, length bytes long: its pair, or "?" when GB2312 lacks it.
  auto putCharacter = [&](const unsigned char* at, int length) {
    const unsigned char* const first = at + 1 - length;
    char32_t ch = first[0] & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) ch = ch << 6 | (first[i] & 0x3F);
    if (const std::uint16_t pair = Table.Encode(ch)) {
      if (!gb) {
        *o++ = '~';
        *o++ = '{';
        gb = true;
      }
      *o++ = static_cast<char>(pair >> 8);
      *o++ = static_cast<char>(pair & 0xFF);
    } else {
      closeGb();
      *o++ = '?';
    }
  };
  unsigned state = 0;
  auto readByte = [&] {
    const std::uint16_t e = reader::kTable[state + *p];
    state = e & 0xF00u;
    if (e & reader::kDone) [[unlikely]] {
      putCharacter(p++, e >> reader::kLengthShift);
      return;
    }
    const unsigned marks = e & reader::kMarks;
    if (gb && marks) closeGb();
    o[0] = '?';
    o[1] = '?';
    o += marks;
    ++p;
  };
#if defined(__SSE2__)
  // Blocks only for a stretch of more than a few bytes: many are one bad byte amid ASCII.
  auto highBytesAt = [](const unsigned char* at) {
    const unsigned ascii =
        ~static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))));
    return std::countr_zero(ascii | 0x10000u);
  };
  if (last - p >= 16 && highBytesAt(p) >= 4) {
    // Whole blocks, their "?" put down sixteen at a time and the run's delimiters without a
    // branch: in faulty text a "?" and a pair follow each other at random.
    const __m128i marks = _mm_set1_epi8('?');
    auto putMarks = [&](unsigned n) {
      o[0] = '~';
      o[1] = '}';
      o += 2 * (gb & (n != 0));
      gb = gb & (n == 0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), marks);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), marks);
      o += n;
    };
    // The pair of a character complete at final, 0 when GB2312 lacks it (and for four bytes).
    auto pairOf = [&](const unsigned char* final) -> std::uint16_t {
      if (final[-1] >= 0xC0)
        return Table.Encode(static_cast<char32_t>((final[-1] & 0x1F) << 6 | (final[0] & 0x3F)));
      if (final[-2] >= 0xC0)
        return Table.Encode(
            static_cast<char32_t>((final[-2] & 0x0F) << 12 | (final[-1] & 0x3F) << 6 | (final[0] & 0x3F)));
      return 0;
    };
    // A character complete at final: its pair, or a "?".
    auto putDone = [&](const unsigned char* final) {
      const std::uint16_t pair = pairOf(final);
      const bool isPair = pair != 0;
      o[0] = '~';
      o[1] = isPair ? '{' : '}';
      o += 2 * (isPair != gb);
      o[0] = isPair ? static_cast<char>(pair >> 8) : '?';
      o[1] = static_cast<char>(pair & 0xFF);
      o += 1 + isPair;
      gb = isPair;
    };
    const unsigned char* const stretch = p;
    TCarry carry;
    while (last - p >= 16) {
      const TBlock block = p == stretch ? ClassifyBlock<true>(p, carry) : ClassifyBlock<false>(p, carry);
      const int n = highBytesAt(p);
      const unsigned in = (1u << n) - 1;
      const unsigned done = block.Done & in;
      // Most characters that faulty text makes up have no GB2312 form: when none in the
      // block has one, its "?" go down at once, one for each of those characters too and for
      // one under way at an ASCII byte.
      bool anyPair = false;
      // Two bytes apart from the rest, so that their lengths need no test.
      for (unsigned d = block.Two & in; d != 0; d &= d - 1) {
        const unsigned char* const final = p + std::countr_zero(d);
        anyPair |= Table.Encode(static_cast<char32_t>((final[-1] & 0x1F) << 6 | (final[0] & 0x3F))) != 0;
      }
      for (unsigned d = done & ~block.Two; d != 0; d &= d - 1)
        anyPair |= pairOf(p + std::countr_zero(d)) != 0;
      if (!anyPair) {
        putMarks(Count(((block.Ended | done) & in) | (block.Lone & in) << 16) + (block.Pending >> n & 1));
      } else {
        unsigned from = 0;
        for (unsigned d = done; d != 0; d &= d - 1) {
          const unsigned at = static_cast<unsigned>(std::countr_zero(d));
          const unsigned before = ((1u << at) - 1) & ~((1u << from) - 1);
          putMarks(Count((block.Ended & before) | (block.Lone & before) << 16));
          putDone(p + at);
          from = at + 1;
        }
        const unsigned rest = in & ~((1u << from) - 1);
        putMarks(Count((block.Ended & rest) | (block.Lone & rest) << 16) + (block.Pending >> n & 1));
      }
      p += n;
      // An ASCII byte ends the stretch; a character under way before it was a bad piece.
      if (n < 16) return {p, o, gb};
    }
    // Byte by byte for the rest, from the state that the last three bytes make.
    state = 0;
    for (const unsigned char* q = p - 3; q != p; ++q) state = reader::kTable[state + *q] & 0xF00u;
  }
#endif
  while (p < last && *p >= 0x80) readByte();
  if (state != 0) {
    if (p != last) {
      closeGb();
      *o++ = '?';
    } else {
      p -= reader::kTaken[state >> 8];
    }
  }
  return {p, o, gb};
}

bool TUtf8ToHz::Convert(std::string_view in, char* buffer, std::size_t& written) {
  written = 0;
  if (Failed) return false;
  char* o = buffer;
  const auto* begin = reinterpret_cast<const unsigned char*>(in.data());
  const unsigned char* p = begin;
  const unsigned char* const end = begin + in.size();
  bool ok = true;
  // Step moves an output position of its own, so that the loops can keep theirs in a register.
  auto step = [&](const unsigned char* at, const unsigned char* stop, std::uint64_t offset) {
    char* q = o;
    const int took = Step(at, stop, false, offset, q);
    o = q;
    return took;
  };

  if (HeldCount > 0 && p != end) {
    // The held bytes are a valid start, so whatever the step takes reaches into this piece.
    unsigned char unit[8];
    std::memcpy(unit, Held, static_cast<size_t>(HeldCount));
    const size_t more = std::min<size_t>(in.size(), 4);
    std::memcpy(unit + HeldCount, p, more);
    const int held = HeldCount;
    HeldCount = 0;
    const int took =
        step(unit, unit + held + static_cast<int>(more), Position - static_cast<std::uint64_t>(held));
    if (took < 0) {
      ok = false;
    } else if (took == 0) {
      std::memcpy(Held, unit, static_cast<size_t>(held) + more);
      HeldCount = held + static_cast<int>(more);
      p = end;
    } else {
      p += took - held;
    }
  }

  // Chinese takes three bytes of UTF-8, 1110xxxx 10xxxxxx 10xxxxxx, from U+0800 up: the key of
  // its pair, or 0 for anything else. Reads four bytes, so the last three of the piece are left
  // to Step.
  const TGb2312Table* const table = &Table;
  const unsigned char* const last = in.size() >= 4 ? end - 3 : begin;
  auto chineseAt = [table](const unsigned char* at) -> std::uint16_t {
    std::uint32_t w;
    std::memcpy(&w, at, 4);
    if ((w & 0xC0C0F0) != 0x8080E0) return 0;
    return table->KeyOfWide(
        static_cast<std::uint16_t>((w & 0x0F) << 12 | (w >> 2 & 0xFC0) | (w >> 16 & 0x3F)));
  };

  // Under Replace a byte that opens no UTF-8 character is a "?" of its own inline, as Step makes it.
  const bool replace = Errors == TErrorMode::Replace;
  // The mode in a local while the loops run: stores through o could alias the member.
  bool gb = Gb;
  while (ok && p != end) {
    // The common characters inline: ASCII runs, "~", and Chinese; Step does the rest.
    if (gb && *p < 0x80) {
      *o++ = '~';
      *o++ = '}';
      gb = false;
    }
    if (!gb) {
      p = CopyAsciiRun(p, end, o);
      while (p != end && *p == '~') {
        *o++ = '~';
        *o++ = '~';
        p = CopyAsciiRun(p + 1, end, o);
      }
    }
    if (std::uint16_t key = p < last ? chineseAt(p) : 0) {
      if (!gb) {
        *o++ = '~';
        *o++ = '{';
        gb = true;
      }
      do {
        std::memcpy(o, &key, 2);
        o += 2;
        p += 3;
      } while (p < last && (key = chineseAt(p)) != 0);
    }
    if (p == end || *p < 0x80) continue;
    if (replace && p < last) {
      // A lone bad byte amid ASCII (a stray 0xFF, say) is common enough to spare the call.
      if (p[1] < 0x80 && LeadOf(*p).Length == 0) {
        if (gb) {
          *o++ = '~';
          *o++ = '}';
          gb = false;
        }
        *o++ = '?';
        ++p;
        continue;
      }
      const TStretchEnd stop = ReplaceFaults(p, last, o, gb);
      p = stop.P;
      o = stop.O;
      gb = stop.Gb;
      if (*p < 0x80) continue;
    }
    Gb = gb;
    const int took = step(p, end, Position + static_cast<std::uint64_t>(p - begin));
    gb = Gb;
    if (took < 0) {
      ok = false;
    } else if (took == 0) {
      HeldCount = static_cast<int>(end - p);
      std::memcpy(Held, p, static_cast<size_t>(HeldCount));
      p = end;
    } else {
      p += took;
    }
  }
  Gb = gb;
  Position += in.size();
  written = static_cast<std::size_t>(o - buffer);
  return ok;
}

bool TUtf8ToHz::Finish(char* buffer, std::size_t& written) {
  written = 0;
  if (Failed) return false;
  char* o = buffer;
  bool ok = true;
  // A held start is a valid beginning that never got its end: one bad piece.
  if (HeldCount > 0) {
    ok = Step(Held, Held + HeldCount, true, Position - static_cast<std::uint64_t>(HeldCount), o) >= 0;
    HeldCount = 0;
  }
  if (ok) CloseGb(o);
  written = static_cast<std::size_t>(o - buffer);
  return ok;
}

bool TUtf8ToHz::Convert(std::string_view in, std::string& out) {
  return AppendConverted(out, MaxOutput(in.size()),
                         [&](char* buffer, std::size_t& written) { return Convert(in, buffer, written); });
}

bool TUtf8ToHz::Finish(std::string& out) {
  return AppendConverted(out, kFinishRoom,
                         [&](char* buffer, std::size_t& written) { return Finish(buffer, written); });
}

}  // namespace tavlin::hz

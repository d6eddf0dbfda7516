#pragma once
// Received-byte streams for the benchmarks, generated the same way on every run. Header-only so that
// any benchmark (the core's, the window's) can feed the very same bytes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/screen_lines.h"

namespace tavlin::bench {

// A small fixed generator: the streams must not change with the standard library.
class TStreamRandom {
 public:
  explicit TStreamRandom(uint64_t seed) : State(seed * 2654435761u + 1) {}
  uint32_t Next() {
    State ^= State << 13;
    State ^= State >> 7;
    State ^= State << 17;
    return static_cast<uint32_t>(State >> 11);
  }
  int Between(int low, int high) {
    return low + static_cast<int>(Next() % static_cast<uint32_t>(high - low + 1));
  }

 private:
  uint64_t State;
};

inline constexpr size_t kScrollingTextBytes = 10u << 20;  // 10 MiB

// Stream (a): text lines of 10 to 79 printable ASCII characters, each ended by CR LF, far more than
// 60 of them, so that from row 60 on every line scrolls the screen.
inline std::string ScrollingTextStream(size_t bytes = kScrollingTextBytes, uint64_t seed = 1) {
  TStreamRandom random(seed);
  std::string s;
  s.reserve(bytes + 96);
  while (s.size() < bytes) {
    const int length = random.Between(10, 79);
    for (int i = 0; i < length; ++i) s += static_cast<char>(random.Between(32, 126));
    s += "\r\n";
  }
  return s;
}

// Lines of 10 to 79 columns of printable ASCII, CR LF after each, with an SGR before every eighth
// character: a colour of the 16, now and then 256 or bold and underline, and a reset at the line's
// end, as a coloured bulletin board or a colourised log writes them.
inline std::string ColourTextStream(size_t bytes = kScrollingTextBytes, uint64_t seed = 7) {
  TStreamRandom random(seed);
  std::string s;
  s.reserve(bytes + 128);
  while (s.size() < bytes) {
    const int length = random.Between(10, 79);
    for (int i = 0; i < length; ++i) {
      if (i % 8 == 0) {
        switch (random.Between(0, 3)) {
          case 0: s += "\x1b[" + std::to_string(random.Between(30, 37)) + 'm'; break;
          case 1: s += "\x1b[1;" + std::to_string(random.Between(90, 97)) + 'm'; break;
          case 2: s += "\x1b[38;5;" + std::to_string(random.Between(16, 231)) + 'm'; break;
          default: s += "\x1b[4;" + std::to_string(random.Between(40, 47)) + 'm'; break;
        }
      }
      s += static_cast<char>(random.Between(32, 126));
    }
    s += "\x1b[m\r\n";
  }
  return s;
}

namespace detail {

// A 7-bit GB2312 pair from the common hanzi rows (0x30..0x57 lead, 0x21..lastTrail trail).
inline void AppendHzPair(std::string& s, TStreamRandom& random, int lastTrail = 0x7E) {
  s += static_cast<char>(random.Between(0x30, 0x57));
  s += static_cast<char>(random.Between(0x21, lastTrail));
}

inline void AppendHzPhrase(std::string& s, TStreamRandom& random, int pairs, int lastTrail = 0x7E) {
  s += "~{";
  for (int i = 0; i < pairs; ++i) AppendHzPair(s, random, lastTrail);
  s += "~}";
}

}  // namespace detail

// Stream (c): the text stream of (a) with Chinese in it: lines of 10 to 79 columns mixing ASCII
// words and ~{...~} runs of 1 to 12 characters, about half the bytes Chinese, each line ended by
// CR LF, so that it scrolls as (a) does. No ~ but in the delimiters, so that every HZ decoder
// reads it the same way.
inline std::string ScrollingHzStream(size_t bytes = kScrollingTextBytes, uint64_t seed = 4) {
  static constexpr char kWordBytes[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,:;!?()-";
  TStreamRandom random(seed);
  std::string s;
  s.reserve(bytes + 96);
  while (s.size() < bytes) {
    const size_t columns = static_cast<size_t>(random.Between(10, 79));
    const size_t start = s.size();
    while (s.size() - start < columns) {
      const size_t left = columns - (s.size() - start);
      if (left >= 6 && random.Between(0, 1) == 0) {
        // Trail bytes stop short of ~, which some decoders take for an escape inside a run.
        detail::AppendHzPhrase(s, random, std::min(random.Between(1, 12), static_cast<int>(left - 4) / 2),
                               0x7D);
      } else {
        const int word = std::min(random.Between(1, 12), static_cast<int>(left));
        for (int i = 0; i < word; ++i) s += kWordBytes[random.Between(0, sizeof kWordBytes - 2)];
        if (s.size() - start < columns) s += ' ';
      }
    }
    s += "\r\n";
  }
  return s;
}

// Stream (b): what a Chinese BBS sends: screens cleared and redrawn, an inverse title bar, menus and
// articles placed by cursor positioning, HZ text mixed with ASCII, lines erased and rewritten.
inline std::string BbsHzStream(size_t bytes = 4u << 20, uint64_t seed = 2) {
  TStreamRandom random(seed);
  std::string s;
  s.reserve(bytes + 8192);
  s += "\x1b[?7h";  // the host lets long lines wrap
  while (s.size() < bytes) {
    s += "\x1b[2J\x1b[H\x1b[7m";
    s += "  BBS  ";
    detail::AppendHzPhrase(s, random, 8);
    s += std::string(static_cast<size_t>(random.Between(20, 40)), ' ');
    s += "\x1b[m\r\n";
    const int items = random.Between(6, 12);
    for (int i = 0; i < items; ++i) {
      s += "\x1b[" + std::to_string(3 + i) + ";" + std::to_string(random.Between(4, 10)) + "H";
      s += "[" + std::to_string(i) + "] ";
      detail::AppendHzPhrase(s, random, random.Between(3, 10));
      if (random.Between(0, 3) == 0) {
        s += " \x1b[7m";
        detail::AppendHzPhrase(s, random, 2);
        s += "\x1b[m";
      }
    }
    // An article that scrolls: HZ lines wrapped by the host, some of them erased and rewritten.
    s += "\x1b[20;1H\x1b[J";
    const int lines = random.Between(30, 70);
    for (int i = 0; i < lines; ++i) {
      if (random.Between(0, 9) == 0) s += "\x1b[K";
      s += "  ";
      detail::AppendHzPhrase(s, random, random.Between(5, 30));
      s += " ";
      for (int k = random.Between(0, 8); k > 0; --k) s += static_cast<char>(random.Between('a', 'z'));
      s += "\r\n";
    }
    s += "\x1b[60;1H\x1b[7m";
    detail::AppendHzPhrase(s, random, 6);
    s += "\x1b[m\x1b[1A\x1b[5D\x07";
  }
  return s;
}

// 60-line screens of HZ text as the painter finds them in the buffer: each line up to 80 bytes with
// its terminator, a mix of runs, ASCII and blanks.
inline std::vector<std::array<Byte, LineBytes>> HzScreens(int screens = 16, uint64_t seed = 3) {
  TStreamRandom random(seed);
  std::vector<std::array<Byte, LineBytes>> lines(static_cast<size_t>(screens) * ScreenRows);
  for (auto& line : lines) {
    std::string s;
    while (s.size() < 80) {
      std::string part;
      if (random.Between(0, 2) == 0) {
        part = std::string(static_cast<size_t>(random.Between(1, 6)), ' ');
        for (int k = random.Between(1, 8); k > 0; --k) part += static_cast<char>(random.Between('a', 'z'));
      } else {
        detail::AppendHzPhrase(part, random, random.Between(2, 16));
      }
      if (s.size() + part.size() > 80) break;
      s += part;
    }
    std::copy(s.begin(), s.end(), line.begin());
    line[s.size()] = 0;
  }
  return lines;
}

}  // namespace tavlin::bench

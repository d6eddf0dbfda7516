#include "core/hz_decoder.h"

namespace tavlin {

namespace {

bool IsLetter(Byte ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

// A pair exists at pos only when neither of its bytes is the terminator. The second byte is read only
// once the first is known not to end the text.
bool PairAt(const Byte* text, int pos) { return text[pos] != 0 && text[pos + 1] != 0; }

bool PairEquals(const Byte* text, int pos, const std::array<Byte, 2>& pair) {
  return text[pos] == pair[0] && text[pos + 1] == pair[1];
}

void Replace(Byte* text, int pos, const std::array<Byte, 2>& pair) {
  text[pos] = pair[0];
  text[pos + 1] = pair[1];
}

}  // namespace

Byte& THzDelimiters::operator[](int i) {
  std::array<Byte, 2>* pairs[] = {&SystemFront, &SystemEnd, &DisplayFront, &DisplayEnd};
  return (*pairs[(i >> 1) & 3])[static_cast<size_t>(i & 1)];
}

Byte THzDelimiters::operator[](int i) const {
  const std::array<Byte, 2>* pairs[] = {&SystemFront, &SystemEnd, &DisplayFront, &DisplayEnd};
  return (*pairs[(i >> 1) & 3])[static_cast<size_t>(i & 1)];
}

std::optional<int> FindHzFront(Byte* text, int start, const THzDelimiters& delimiters, bool hzOff) {
  const auto& front = delimiters.SystemFront;
  const bool letterFront = IsLetter(front[0]);
  for (int pos = start; PairAt(text, pos); ++pos) {
    if (PairEquals(text, pos, front)) {
      // In "~~{" the "~{" is quoted text, not a delimiter; the byte in front of the start is
      // never looked at.
      if (pos == start || text[pos - 1] != front[0]) {
        if (hzOff) Replace(text, pos, delimiters.DisplayFront);
        return pos + 2;
      }
    } else if (letterFront && text[pos] != ' ') {
      // A delimiter made of letters is taken only where blanks alone stand in front of it, so
      // ordinary words that contain it stay text.
      return std::nullopt;
    }
  }
  return std::nullopt;
}

int ConvertHzRun(Byte* text, int pos, const THzDelimiters& delimiters, bool hzOff) {
  for (; PairAt(text, pos); pos += 2) {
    if (PairEquals(text, pos, delimiters.SystemEnd)) {
      if (hzOff) Replace(text, pos, delimiters.DisplayEnd);
      return pos;
    }
    if (text[pos] >= 127 || text[pos + 1] >= 127) return pos;
    if (text[pos] == ' ' && text[pos + 1] == ' ') continue;
    text[pos] = static_cast<Byte>(text[pos] + 128);
    text[pos + 1] = static_cast<Byte>(text[pos + 1] + 128);
  }
  return pos;
}

void DecodeHzLine(Byte* text, const THzDelimiters& delimiters, bool hzOff) {
  std::optional<int> pos = FindHzFront(text, 0, delimiters, hzOff);
  while (pos && PairAt(text, *pos)) {
    const int stopped = ConvertHzRun(text, *pos, delimiters, hzOff);
    pos = FindHzFront(text, stopped, delimiters, hzOff);
  }
}

}  // namespace tavlin

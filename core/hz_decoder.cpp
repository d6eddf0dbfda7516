#include "core/hz_decoder.h"

#include <cstring>

namespace tavlin {

namespace {

constexpr int kColumns = 80;
constexpr int kLastColumn = kColumns - 1;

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

enum class TRunStop { Closed, Blocked, AtEnd };

struct TRunEnd {
  int Pos;
  TRunStop Stop;
};

TRunEnd ConvertRun(Byte* text, int pos, const THzDelimiters& delimiters, bool hzOff) {
  for (; PairAt(text, pos); pos += 2) {
    if (PairEquals(text, pos, delimiters.SystemEnd)) {
      if (hzOff) Replace(text, pos, delimiters.DisplayEnd);
      return {pos, TRunStop::Closed};
    }
    if (text[pos] >= 127 || text[pos + 1] >= 127) return {pos, TRunStop::Blocked};
    if (text[pos] == ' ' && text[pos + 1] == ' ') continue;
    text[pos] = static_cast<Byte>(text[pos] + 128);
    text[pos + 1] = static_cast<Byte>(text[pos + 1] + 128);
  }
  return {pos, TRunStop::AtEnd};
}

// The drawer pairs high bytes from the left, so the decoded bytes of a full line tell whether column
// 79 holds a whole pair's second byte or a lone first one. Either is broken at the margin when column
// 79 was written over, and a lone one is when the wrap took its other half to the next row.
void BlankBrokenPairAtMargin(Byte* text, const THzLineState& state, THzStart& next) {
  if (!state.LastColumnOverwritten && !state.WrapsBelow) return;
  if (std::memchr(text, 0, kColumns) != nullptr || text[kLastColumn] < 0x80) return;
  int first = kLastColumn;
  while (first > 0 && text[first - 1] >= 0x80) --first;
  if ((kColumns - first) % 2 == 1) {
    text[kLastColumn] = ' ';
    if (state.WrapsBelow) next.Half = THzHalf::Pair;
  } else if (state.LastColumnOverwritten) {
    text[kLastColumn - 1] = ' ';
    text[kLastColumn] = ' ';
  }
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
      // The front's first byte doubled is that byte quoted ("~~" is one "~"), so the pair is a
      // delimiter when an even run of it stands in front ("~~~{" is "~" and a delimiter) and quoted
      // text when the run is odd ("~~{"). The count never reaches in front of the start.
      int before = 0;
      while (pos - before > start && text[pos - before - 1] == front[0]) ++before;
      if (before % 2 == 0) {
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
  return ConvertRun(text, pos, delimiters, hzOff).Pos;
}

THzStart DecodeHzLine(Byte* text, const THzDelimiters& delimiters, bool hzOff, THzLineState state) {
  int from = 0;
  // The first byte finishes what the wrap cut: the second half of a pair, blank as its first half
  // was, or of a delimiter, shown as the delimiter is.
  if (state.Start.Half != THzHalf::Nothing && text[0] != 0) {
    if (state.Start.Half == THzHalf::Pair)
      text[0] = ' ';
    else if (hzOff)
      text[0] = (state.Start.Half == THzHalf::Front ? delimiters.DisplayFront : delimiters.DisplayEnd)[1];
    from = 1;
  }
  std::optional<int> pos =
      state.Start.InRun ? std::optional<int>(from) : FindHzFront(text, from, delimiters, hzOff);
  THzStart next;
  while (pos) {
    const TRunEnd end = ConvertRun(text, *pos, delimiters, hzOff);
    if (end.Stop == TRunStop::AtEnd) {
      next.InRun = true;
      if (text[end.Pos] != 0) {
        // One byte left: the first half of a pair, or of the delimiter that ends the run. When the
        // host went on past the margin, the byte after it was not put beside it.
        next.Half = THzHalf::Pair;
        if (end.Pos == kLastColumn && state.EndsInHalf == THzHalf::End) {
          if (hzOff) text[end.Pos] = delimiters.DisplayEnd[0];
        } else if (end.Pos == kLastColumn && (state.WrapsBelow || state.LastColumnOverwritten)) {
          text[end.Pos] = ' ';
        }
      }
      break;
    }
    pos = FindHzFront(text, end.Pos, delimiters, hzOff);
  }
  if (state.EndsInHalf == THzHalf::Front && hzOff && std::memchr(text, 0, kColumns) == nullptr)
    text[kLastColumn] = delimiters.DisplayFront[0];
  BlankBrokenPairAtMargin(text, state, next);
  return next;
}

THzStart HzWrapStart(THzStart end, Byte last, Byte next, const Byte* line, const THzDelimiters& delimiters,
                     THzHalf* aboveEndsInHalf) {
  *aboveEndsInHalf = THzHalf::Nothing;
  const auto& front = delimiters.SystemFront;
  if (end.InRun && end.Half == THzHalf::Pair && last == delimiters.SystemEnd[0] &&
      next == delimiters.SystemEnd[1]) {
    *aboveEndsInHalf = THzHalf::End;
    return {false, THzHalf::End};
  }
  if (!end.InRun && end.Half == THzHalf::Nothing && last == front[0] && next == front[1] &&
      !IsLetter(front[0]) && last < 0x80) {
    // Unquoted only after an even run of the same byte, as FindHzFront counts it.
    int before = 0;
    while (before < kLastColumn && line[kLastColumn - 1 - before] == front[0]) ++before;
    if (before % 2 == 0) {
      *aboveEndsInHalf = THzHalf::Front;
      return {true, THzHalf::Front};
    }
  }
  // An 8-bit first half pairs only with a byte that has its high bit too.
  if (!end.InRun && end.Half == THzHalf::Pair && next < 0x80) end.Half = THzHalf::Nothing;
  return end;
}

}  // namespace tavlin

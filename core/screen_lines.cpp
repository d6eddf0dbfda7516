#include "core/screen_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavlin {

namespace {

constexpr Byte kBell = 7;
constexpr Byte kBackspace = 8;
constexpr Byte kTab = 9;
constexpr Byte kLineFeed = 10;
constexpr Byte kReturn = 13;
constexpr Byte kDelete = 127;

// How many of the first count bytes are printable, sixteen at a time with SSE2 (every x86-64
// has it) or eight at a time where a word can be read in byte order: a received line is mostly
// text, and a byte-by-byte scan was most of a run's cost.
size_t PrintablePrefix(const Byte* bytes, size_t count) {
  size_t n = 0;
#if defined(__SSE2__)
  const __m128i below32 = _mm_set1_epi8(31), del = _mm_set1_epi8(127);
  for (; n + 16 <= count; n += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n));
    // A byte is 31 or less when the unsigned minimum with 31 is the byte itself.
    const __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(v, below32), v), _mm_cmpeq_epi8(v, del));
    if (const int mask = _mm_movemask_epi8(stop))
      return n + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(mask)));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;
    constexpr uint64_t kHigh = 0x8080808080808080u;
    constexpr uint64_t kEach = 0x0101010101010101u;
    for (; n + 8 <= count; n += 8) {
      uint64_t word;
      std::memcpy(&word, bytes + n, 8);
      // Per byte, with no carry into the next: the top bit says 32 or more, and not 127.
      const uint64_t atLeast32 = ((word & kLow7) + 0x60 * kEach) | word;
      const uint64_t delete127 = word ^ (0x7f * kEach);
      const uint64_t not127 = ((delete127 & kLow7) + kLow7) | delete127;
      const uint64_t stop = ~(atLeast32 & not127) & kHigh;
      if (stop != 0) return n + static_cast<size_t>(std::countr_zero(stop)) / 8;
    }
  }
  while (n < count && IsPrintable(bytes[n])) ++n;
  return n;
}

}  // namespace

int TScreenLine::Length() const {
  // The terminator is always inside the 81 bytes; the bound only keeps a damaged line from being
  // read past its buffer.
  const void* end = std::memchr(Bytes.data(), 0, Bytes.size());
  return end ? static_cast<int>(static_cast<const Byte*>(end) - Bytes.data()) : ScreenCols;
}

int TScreenLines::CursorLength(TScreenLine& line) {
  if (CurRow != LengthRow) RememberCursorLength(line, line.Length());
  return KnownLength;
}

TScreenLines::TScreenLines(TBell& bell, const TTermModes& modes) : Bell(bell), Modes(modes) {
  for (size_t i = 0; i < Storage.size(); ++i) {
    Storage[i] = std::make_unique<TScreenLine>();
    Ring[i] = Ring[i + ScreenRows] = Storage[i].get();
  }
}

TScreenLines::~TScreenLines() = default;

size_t TScreenLines::StorePrintableRun(const Byte* bytes, size_t count) {
  const int col = CurCol;
  if (col >= ScreenCols) return 0;
  // Measured here if need be, once for the run, so that text placed by cursor movement is a run too.
  const int length = CursorLength(CursorLine());
  if (col > length) return 0;
  const size_t limit = std::min(count, static_cast<size_t>(ScreenCols - col));
  const size_t n = PrintablePrefix(bytes, limit);
  if (n == 0) return 0;
  // One byte at a time, each would start at or inside the end of the text, so the line ends up the
  // same: the run in place, and the terminator after it only when it went past the old end.
  Byte* const text = LengthLine->Bytes.data();
  std::memcpy(text + col, bytes, n);
  const int end = col + static_cast<int>(n);
  if (end > length) {
    text[end] = 0;
    KnownLength = end;
  }
  if (end == ScreenCols) LengthLine->State.LastColumnOverwritten = false;
  CurCol = static_cast<int16_t>(end);
  return n;
}

bool TScreenLines::PutChar(Byte ch) {
  if (IsPrintable(ch) && StorePrintableFast(ch)) return false;
  bool scrolled = false;
  switch (ch) {
    case kBell: Bell.MessageBeep(0); break;
    case kReturn: CarriageReturn(); break;
    case kLineFeed: scrolled = InsertLineBelowCursor(); break;
    case kTab: PutTab(); break;
    case kBackspace:
    case kDelete:
      if (CurCol > 0) {
        --CurCol;
        TScreenLine& line = CursorLine();
        if (CurCol < CursorLength(line)) line.Bytes[static_cast<size_t>(CurCol)] = ' ';
      }
      break;
    default:
      if (!IsPrintable(ch)) break;
      if (CurCol >= ScreenCols) {
        scrolled = PutAtMargin(ch);
      } else {
        StoreAt(CursorLine(), CurCol, ch);
        ++CurCol;
      }
      break;
  }
  return scrolled;
}

bool TScreenLines::PutAtMargin(Byte ch) {
  TScreenLine& above = CursorLine();
  if (!Modes.AutoWrap) {
    // No column is left: the character takes the place of the last one, so the line keeps its 80
    // characters and the cursor stays after the last column. The byte in column 79 no longer
    // follows the one before it, which the decoder must not draw as a pair.
    StoreAt(above, ScreenCols - 1, ch);
    above.State.LastColumnOverwritten = true;
    return false;
  }
  // The new row goes on as this one ends for the decoder: in an HZ run, or after half a pair. Taken
  // under the delimiters of this moment, as HZ on decides (Off HZ only shows the delimiters
  // differently).
  above.State.WrapsBelow = true;
  std::array<Byte, LineBytes> copy = above.Bytes;
  copy[ScreenCols] = 0;
  THzStart start = DecodeHzLine(copy.data(), Modes.HzDelimiters, false, above.State);
  if (CursorLength(above) == ScreenCols)
    start = HzWrapStart(start, above.Bytes[ScreenCols - 1], ch, above.Bytes.data(), Modes.HzDelimiters,
                        &above.State.EndsInHalf);
  const bool scrolled = InsertLineBelowCursor();
  TScreenLine& line = CursorLine();
  line.Bytes[0] = ch;
  line.Bytes[1] = 0;
  line.State.Start = start;
  KnownLength = 1;
  CurCol = 1;
  return scrolled;
}

void TScreenLines::StoreAt(TScreenLine& line, int col, Byte ch) {
  const int len = CursorLength(line);
  auto* text = line.Bytes.data();
  if (col > len) std::memset(text + len, ' ', static_cast<size_t>(col - len));
  text[col] = ch;
  if (col == ScreenCols - 1) line.State.LastColumnOverwritten = false;
  if (col + 1 >= len) {
    text[col + 1] = 0;
    KnownLength = col + 1;
  }
}

void TScreenLines::PutTab() {
  if (CurCol >= ScreenCols) return;  // nothing may be written past column 79
  TScreenLine& line = CursorLine();
  const int from = CurCol;
  const int to = (from / 8 + 1) * 8;
  // Past the end of the text the blanks land behind the old terminator: the text stays as it was.
  if (from <= CursorLength(line)) KnownLength = to;
  std::memset(line.Bytes.data() + from, ' ', static_cast<size_t>(to - from));
  line.Bytes[static_cast<size_t>(to)] = 0;
  CurCol = static_cast<int16_t>(to);
}

bool TScreenLines::InsertLineBelowCursor() {
  // The screen keeps 60 lines, so the line that leaves it (the top one when the cursor is on the
  // bottom row, else the bottom one) is emptied and comes back as the new line: no allocation, and
  // only the line pointers move.
  bool scrolled;
  if (CurRow >= ScreenRows) {
    if (History) {
      History->Keep(At(0));
      // The next line to be kept is the one below: asked into the cache now, since painting between
      // two scrolls pushes it out and waiting for it was most of what keeping a line cost.
      const char* next = reinterpret_cast<const char*>(&At(1));
      __builtin_prefetch(next);
      __builtin_prefetch(next + 64);
      __builtin_prefetch(next + sizeof(TScreenLine) - 1);
    }
    FreeLine(At(0));
    // The old top line, already in the slot after the last row, becomes the bottom one.
    Top = Top + 1 == ScreenRows ? 0 : Top + 1;
    scrolled = true;  // every line moved up one row; the window moves the pixels with them
  } else {
    TScreenLine* const bottom = Rows()[ScreenRows - 1];
    FreeLine(*bottom);
    for (int index = ScreenRows - 1; index > CurRow; --index) {
      TScreenLine* const moved = Rows()[index - 1];
      // It now stands one row lower than it was drawn.
      moved->Drawn = 0;
      SetRow(index, moved);
    }
    SetRow(CurRow, bottom);
    ++CurRow;
    scrolled = false;
  }
  TScreenLine& line = CursorLine();
  line.Drawn = 0;
  RememberCursorLength(line, 0);
  return scrolled;
}

void TScreenLines::SetRendition(int16_t value) {
  TInverseSpans& spans = CursorLine().Spans;
  if (value == 7) {
    // A span that does not start right of the last one replaces them all. The list keeps its room
    // when emptied, so only a span appended may need memory; without it the span is not opened and
    // the line stays as it was.
    if (!spans.empty() && spans.back().StartCol >= CurCol) spans.clear();
    try {
      spans.push_back(TInverseSpan{CurCol, -1});
    } catch (const std::bad_alloc&) {
    }
    return;
  }
  if (!spans.empty() && spans.back().EndCol == -1) spans.back().EndCol = CurCol;
}

void TScreenLines::SetLineText(int index, std::string_view bytes, THzLineState state) {
  TScreenLine& line = At(index);
  const size_t n = std::min(bytes.size(), static_cast<size_t>(ScreenCols));
  line.Bytes.fill(0);
  line.State = state;
  std::memcpy(line.Bytes.data(), bytes.data(), n);
  ForgetCursorLength();
}

void TScreenLines::MarkAllUndrawn() {
  for (auto& line : Storage) line->Drawn = 0;
}

void TScreenLines::MarkAllDrawn() {
  for (auto& line : Storage) line->Drawn = 1;
}

void TScreenLines::CutSpans(TInverseSpans& spans, int16_t col) {
  auto span = spans.begin();
  for (; span != spans.end() && span->StartCol < col; ++span)
    if (span->EndCol > col) span->EndCol = col;
  spans.erase(span, spans.end());
}

void TScreenLines::FreeLine(TScreenLine& line) {
  line.Spans.clear();
  line.Bytes[0] = 0;
  line.State = {};
}

void TScreenLines::CutTextAt(TScreenLine& line, int col) {
  line.Bytes[static_cast<size_t>(col)] = 0;
  // What the margin left goes with the text it was about; how the line begins stays.
  if (col < ScreenCols) {
    line.State.LastColumnOverwritten = false;
    line.State.WrapsBelow = false;
    line.State.EndsInHalf = THzHalf::Nothing;
  }
  ForgetCursorLength();
}

void TScreenLines::EraseBelow() {
  TScreenLine& cursorLine = CursorLine();
  cursorLine.Spans.clear();
  CutTextAt(cursorLine, CurCol);
  for (int index = CurRow; index < ScreenRows; ++index) FreeLine(At(index));
  MarkAllUndrawn();
}

void TScreenLines::EraseAll() {
  for (auto& line : Storage) FreeLine(*line);
  ForgetCursorLength();
  MarkAllUndrawn();
}

void TScreenLines::TrimCursorLine(bool trimText) {
  TScreenLine& line = CursorLine();
  CutSpans(line.Spans, CurCol);
  line.Drawn = 0;
  if (trimText) CutTextAt(line, CurCol);
}

}  // namespace tavlin

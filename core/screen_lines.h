#pragma once
// The terminal's model of its screen: 60 lines of at most 80 characters, a cursor, and inverse-video
// spans per line. Bytes are stored as received; HZ text stays 7-bit until a line is drawn.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/bell.h"
#include "core/bytes.h"

namespace tavlin {

inline constexpr int ScreenRows = 60;
inline constexpr int ScreenCols = 80;
inline constexpr int LineBytes = ScreenCols + 1;  // text and its terminator

// Off at start; ESC [ 7 h and ESC [ 7 l switch it; PutChar reads it.
inline bool AutoWrap = false;

struct TInverseSpan {
  int16_t StartCol = 0;
  int16_t EndCol = -1;  // -1 while the span is open
  std::unique_ptr<TInverseSpan> Next;
};

// A link is the place that holds a span pointer: a line's Spans or a span's Next.
using TSpanLink = std::unique_ptr<TInverseSpan>;

struct TScreenLine {
  std::array<Byte, LineBytes> Text{};  // NUL-terminated, at most 80 characters
  uint8_t Drawn = 0;                   // 0: must be drawn at the next paint
  TSpanLink Spans;

  int Length() const;  // bytes before the terminator
};

class TScreenLines {
 public:
  explicit TScreenLines(TBell& bell);
  ~TScreenLines();
  TScreenLines(const TScreenLines&) = delete;
  TScreenLines& operator=(const TScreenLines&) = delete;

  int16_t CurCol = 0;  // 0..80; 80 stands after the last column
  int16_t CurRow = 1;  // 1..60; row r is line r - 1

  // Applies one received byte (never 0 or 27). True when the top line was dropped: the whole
  // screen moved up one row.
  bool PutChar(Byte ch);
  void SetRendition(int16_t value);
  void MarkAllUndrawn();
  void MarkAllDrawn();
  static void FreeSpans(TSpanLink& link);
  static void CutSpans(TSpanLink& link, int16_t col);
  static void FreeLine(TScreenLine& line);
  void EraseBelow();
  void EraseAll();
  void TrimCursorLine(bool trimText);

  int Count() const { return static_cast<int>(Items.size()); }
  TScreenLine& At(int index) { return *Items[static_cast<size_t>(index)]; }
  const TScreenLine& At(int index) const { return *Items[static_cast<size_t>(index)]; }
  TScreenLine& CursorLine() { return At(CurRow - 1); }

  // Visits every line from the top row to the bottom row.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    for (const auto& line : Items) visit(*line);
  }

 private:
  // Writes ch at col (0..79) of line, blank-filling from the end of the text.
  static void StoreAt(TScreenLine& line, int col, Byte ch);
  void PutTab();
  // The LF and the wrap: an empty line below the cursor line, the screen held to 60 lines. True when
  // the top line was dropped.
  bool InsertLineBelowCursor();

  TBell& Bell;
  std::vector<std::unique_ptr<TScreenLine>> Items;  // item 0 is the top row
};

}  // namespace tavlin

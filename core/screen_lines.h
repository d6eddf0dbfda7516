#pragma once
// The terminal's model of its screen: 60 lines of at most 80 characters, a cursor, and inverse-video
// spans per line. Bytes are stored as received; HZ text stays 7-bit until a line is drawn.
#include <array>
#include <cstdint>
#include <cstring>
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
  // NUL-terminated, at most 80 characters. Written by the buffer's operations: the buffer remembers
  // the cursor line's length from one byte to the next instead of measuring it again.
  std::array<Byte, LineBytes> Text{};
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
  // PutChar's common case, inline for the receive path: a printable byte (32 to 126, 128 to 255)
  // written at or inside the end of the cursor line whose length is known. False, with nothing
  // changed, when PutChar must do it.
  bool StorePrintableFast(Byte ch) {
    const int col = CurCol;
    const int length = KnownLength;
    TScreenLine* line = Items[static_cast<size_t>(CurRow - 1)];
    if (line != LengthOf || col > length || col >= ScreenCols || !LengthStillHolds(*line)) return false;
    if (col == length) {
      // The character and the terminator after it in one store (col + 1 is at most 80).
      const Byte pair[2] = {ch, 0};
      std::memcpy(&line->Text[static_cast<size_t>(col)], pair, 2);
      KnownLength = col + 1;
    } else {
      line->Text[static_cast<size_t>(col)] = ch;
    }
    CurCol = static_cast<int16_t>(col + 1);
    return true;
  }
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
    for (const TScreenLine* line : Items) visit(*line);
  }

 private:
  // Writes ch at col (0..79) of the cursor line, blank-filling from the end of the text.
  void StoreAt(TScreenLine& line, int col, Byte ch);
  void PutTab();
  // The LF and the wrap: an empty line below the cursor line, the screen held to 60 lines. True when
  // the top line was dropped.
  bool InsertLineBelowCursor();

  // The length of line, which must be the cursor line: remembered while bytes arrive on one line,
  // because measuring it again right after writing it stalls on the bytes just stored.
  int CursorLength(TScreenLine& line);
  // Cheap byte checks that catch the line having been emptied, cut back by one, or written past its
  // end since its length was taken.
  bool LengthStillHolds(const TScreenLine& line) const {
    const Byte* text = line.Text.data();
    const int n = KnownLength;
    return text[n] == 0 && (n == 0 || (text[0] != 0 && text[n - 1] != 0));
  }
  void ForgetCursorLength() { LengthOf = nullptr; }

  TBell& Bell;
  const TScreenLine* LengthOf = nullptr;  // the line whose length KnownLength holds
  int KnownLength = 0;
  // The 60 lines live as long as the buffer: a line that leaves the screen comes back as the new one,
  // so they are made once and only their order, kept in Items, ever changes.
  std::array<std::unique_ptr<TScreenLine>, ScreenRows> Storage;
  std::array<TScreenLine*, ScreenRows> Items{};  // item 0 is the top row
};

}  // namespace tavlin

#pragma once
// The terminal's model of its screen: 60 lines of at most 80 characters, a cursor, and inverse-video
// spans per line. Bytes are stored as received; HZ text stays 7-bit until a line is drawn.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "core/bell.h"
#include "core/bytes.h"
#include "core/history_lines.h"
#include "core/hz_decoder.h"
#include "core/inverse_span.h"
#include "core/term_modes.h"

namespace tavlin {

inline constexpr int ScreenRows = 60;
inline constexpr int ScreenCols = 80;
inline constexpr int LineBytes = ScreenCols + 1;  // text and its terminator

// The bytes PutChar writes as characters: 32 to 126 and 128 to 255.
constexpr bool IsPrintable(Byte ch) { return ch >= 32 && ch != 127; }

// A line's spans in the order they were opened, each starting right of the one before: at most 81.
// An emptied line keeps the room, so spans on a recycled line need no memory again.
using TInverseSpans = std::vector<TInverseSpan>;

class TScreenLine {
 public:
  // NUL-terminated, at most 80 characters. Only the buffer writes it: it remembers the cursor line's
  // length from one byte to the next instead of measuring it again.
  const std::array<Byte, LineBytes>& Text() const { return Bytes; }
  int Length() const;  // bytes before the terminator
  // How the HZ decoder takes the line: where a wrap left it, what happened at its margin.
  const THzLineState& HzState() const { return State; }

  uint8_t Drawn = 0;  // 0: must be drawn at the next paint
  TInverseSpans Spans;

 private:
  friend class TScreenLines;
  std::array<Byte, LineBytes> Bytes{};
  THzLineState State;
};

class TScreenLines {
 public:
  // modes.AutoWrap decides what a character after column 80 does.
  TScreenLines(TBell& bell, const TTermModes& modes);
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
    // Every value is loaded before the first store: a store of a byte may alias any of them.
    const int col = CurCol;
    const int length = KnownLength;
    TScreenLine* const line = LengthLine;
    if (CurRow != LengthRow || col > length || col >= ScreenCols) return false;
    Byte* const text = line->Bytes.data();
    text[col] = ch;
    if (col == ScreenCols - 1) line->State.LastColumnOverwritten = false;
    if (col == length) {
      text[col + 1] = 0;  // col + 1 is at most 80
      KnownLength = col + 1;
    }
    CurCol = static_cast<int16_t>(col + 1);
    return true;
  }
  // A run of printable bytes (32 to 126, 128 to 255) from the start of bytes, written as PutChar
  // would write them one by one, when the cursor stands at or inside the end of its line's text:
  // the run ends at the first other byte, at column 80 or at the end of count. Returns how many
  // were written; 0 when the first one must go through PutChar.
  size_t StorePrintableRun(const Byte* bytes, size_t count);
  // What PutChar does with a CR, inline for the receive loop.
  void CarriageReturn() { CurCol = 0; }
  void SetRendition(int16_t value);
  void MarkAllUndrawn();
  void MarkAllDrawn();
  // Drops the spans that start at or right of col and ends the others there at the latest.
  static void CutSpans(TInverseSpans& spans, int16_t col);
  void EraseBelow();
  void EraseAll();
  void TrimCursorLine(bool trimText);

  int Count() const { return ScreenRows; }
  TScreenLine& At(int index) { return *Rows()[index]; }
  const TScreenLine& At(int index) const { return *Rows()[index]; }
  TScreenLine& CursorLine() { return At(CurRow - 1); }

  // Visits every line from the top row to the bottom row.
  template <class Visit>
  void ForEach(Visit&& visit) const {
    const TScreenLine* const* rows = Rows();
    for (int index = 0; index < ScreenRows; ++index) visit(*rows[index]);
  }

  // Where a line that scrolls off the top is kept (none: it is gone). The store outlives the buffer
  // or is taken away first.
  void SetHistory(THistoryLines* history) { History = history; }

  // Replaces the text of line index (0 for the top row) with the first 80 of bytes, the rest of its
  // 81 bytes cleared, and its HZ state set; the cursor stays where it is. For setting up a screen in
  // a test or a tool.
  void SetLineText(int index, std::string_view bytes, THzLineState state = {});

 private:
  // The cursor line's length is measured again at its next byte.
  void ForgetCursorLength() { LengthRow = 0; }
  // Empties text and spans; the caller sees to the cursor length.
  static void FreeLine(TScreenLine& line);
  // Ends the text of line at col (0..80).
  void CutTextAt(TScreenLine& line, int col);
  // Writes ch at col (0..79) of the cursor line, blank-filling from the end of the text.
  void StoreAt(TScreenLine& line, int col, Byte ch);
  void PutTab();
  // A printable byte at column 80: a new row with autowrap on, else it takes column 79's place.
  bool PutAtMargin(Byte ch);
  // The LF and the wrap: an empty line below the cursor line, the screen held to 60 lines. True when
  // the top line was dropped.
  bool InsertLineBelowCursor();

  // The length of line, which must be the cursor line: remembered while bytes arrive on one line,
  // because measuring it again right after writing it stalls on the bytes just stored.
  int CursorLength(TScreenLine& line);
  void RememberCursorLength(TScreenLine& line, int length) {
    LengthRow = CurRow;
    LengthLine = &line;
    KnownLength = length;
  }

  // The line pointers of the rows: Rows()[0] is the top row. Ring holds them twice over, Ring[k] and
  // Ring[k + 60] the same line, so any 60 in a row starting at Top are the screen in order, and
  // dropping the top line to make it the new bottom one is one step of Top.
  TScreenLine* const* Rows() const { return Ring.data() + Top; }
  void SetRow(int index, TScreenLine* line) {
    const int slot = Top + index < ScreenRows ? Top + index : Top + index - ScreenRows;
    Ring[static_cast<size_t>(slot)] = line;
    Ring[static_cast<size_t>(slot + ScreenRows)] = line;
  }

  TBell& Bell;
  const TTermModes& Modes;
  THistoryLines* History = nullptr;
  // The cursor length is remembered for the line of row LengthRow (0: for none). Only
  // InsertLineBelowCursor moves lines between rows, and it remembers the new line's length, so the
  // row alone tells whether the cursor is still on that line.
  int16_t LengthRow = 0;
  int KnownLength = 0;
  TScreenLine* LengthLine = nullptr;
  int Top = 0;  // 0..59
  std::array<TScreenLine*, 2 * ScreenRows> Ring{};
  // The 60 lines live as long as the buffer: a line that leaves the screen comes back as the new one,
  // so they are made once and only their order ever changes.
  std::array<std::unique_ptr<TScreenLine>, ScreenRows> Storage;
};

}  // namespace tavlin

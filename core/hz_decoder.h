#pragma once
// Turns a copy of a screen line into the bytes that are drawn: the pairs of each HZ run get their
// high bit set, and in Off HZ the delimiters are replaced by their display form.
#include <array>
#include <cstdint>
#include <optional>

#include "core/bytes.h"

namespace tavlin {

struct THzDelimiters {
  std::array<Byte, 2> SystemFront{'~', '{'};
  std::array<Byte, 2> SystemEnd{'~', '}'};
  std::array<Byte, 2> DisplayFront{' ', ' '};
  std::array<Byte, 2> DisplayEnd{' ', ' '};

  // Byte i in the order SystemFront, SystemEnd, DisplayFront, DisplayEnd (i from 0 to 7).
  Byte& operator[](int i);
  Byte operator[](int i) const;
  friend bool operator==(const THzDelimiters&, const THzDelimiters&) = default;
};

// What a wrap cut in two between a row's last byte and the next row's first: a pair of GB2312 (its
// halves are drawn as blanks), or the two bytes of SystemFront or SystemEnd (drawn as a delimiter).
enum class THzHalf : uint8_t { Nothing, Pair, Front, End };

// Where a row's decoding begins. A row that a wrap started goes on as the row above ended: inside
// an HZ run or not, and Half tells what its first byte finishes.
struct THzStart {
  bool InRun = false;
  THzHalf Half = THzHalf::Nothing;
  friend bool operator==(const THzStart&, const THzStart&) = default;
};

// What the decoding of a line needs besides its bytes: how it begins, and what happened at its
// right margin. The screen buffer keeps it with each line, and the history with each line kept.
struct THzLineState {
  THzStart Start;
  // With autowrap off a byte arrived after column 80 and took column 79's place: that byte did not
  // follow the one in column 78.
  bool LastColumnOverwritten = false;
  // A wrap carried the text on to the next row: the row's last byte may be half of a pair.
  bool WrapsBelow = false;
  // The row's last byte begins a delimiter that the next row's first byte ends.
  THzHalf EndsInHalf = THzHalf::Nothing;
  friend bool operator==(const THzLineState&, const THzLineState&) = default;
};

// Decodes the NUL-terminated text in place. Never reads or writes at or behind the terminator. A
// pair broken at the right margin (its halves not sent side by side, or split by a wrap) is drawn
// as blanks, never as a character. Returns where a row that this line wrapped into would begin, as
// far as the line tells: Half is Pair when its last byte is the first of a pair.
THzStart DecodeHzLine(Byte* text, const THzDelimiters& delimiters, bool hzOff, THzLineState state = {});
// Where the row that a wrap starts with the byte next begins, below a full line whose decoding
// ended at end (DecodeHzLine's result) with the byte last in its last column; *aboveEndsInHalf
// tells what that byte begins.
THzStart HzWrapStart(THzStart end, Byte last, Byte next, const Byte* line, const THzDelimiters& delimiters,
                     THzHalf* aboveEndsInHalf);
// The position just after the first recognised SystemFront at or after start, or none.
std::optional<int> FindHzFront(Byte* text, int start, const THzDelimiters& delimiters, bool hzOff);
// Converts the run that begins at pos; returns where it stopped (the SystemEnd pair if closed).
int ConvertHzRun(Byte* text, int pos, const THzDelimiters& delimiters, bool hzOff);

}  // namespace tavlin

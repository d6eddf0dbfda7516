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

// Where a row's decoding begins. A row that a wrap started goes on as the row above ended: inside
// an HZ run, or after the first byte of a pair that the wrap broke (that byte ended the row above).
struct THzStart {
  bool InRun = false;
  bool AfterHalf = false;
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
  friend bool operator==(const THzLineState&, const THzLineState&) = default;
};

// Decodes the NUL-terminated text in place. Never reads or writes at or behind the terminator. A
// pair broken at the right margin (its halves not sent side by side, or split by a wrap) is drawn
// as blanks, never as a character. Returns where a row that this line wrapped into would begin.
THzStart DecodeHzLine(Byte* text, const THzDelimiters& delimiters, bool hzOff, THzLineState state = {});
// The position just after the first recognised SystemFront at or after start, or none.
std::optional<int> FindHzFront(Byte* text, int start, const THzDelimiters& delimiters, bool hzOff);
// Converts the run that begins at pos; returns where it stopped (the SystemEnd pair if closed).
int ConvertHzRun(Byte* text, int pos, const THzDelimiters& delimiters, bool hzOff);

}  // namespace tavlin

#pragma once
// Turns a copy of a screen line into the bytes that are drawn: the pairs of each HZ run get their
// high bit set, and in Off HZ the delimiters are replaced by their display form.
#include <array>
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

// Decodes the NUL-terminated text in place. Never reads or writes at or behind the terminator.
void DecodeHzLine(Byte* text, const THzDelimiters& delimiters, bool hzOff);
// The position just after the first recognised SystemFront at or after start, or none.
std::optional<int> FindHzFront(Byte* text, int start, const THzDelimiters& delimiters, bool hzOff);
// Converts the run that begins at pos; returns where it stopped (the SystemEnd pair if closed).
int ConvertHzRun(Byte* text, int pos, const THzDelimiters& delimiters, bool hzOff);

}  // namespace tavlin

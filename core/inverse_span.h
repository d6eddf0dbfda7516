#pragma once
// An inverse-video span of a line, as the screen holds it and the history keeps it.
#include <cstdint>

namespace tavlin {

struct TInverseSpan {
  int16_t StartCol = 0;
  int16_t EndCol = -1;  // -1 while the span is open (in the history: it was open when the line left)
};

}  // namespace tavlin

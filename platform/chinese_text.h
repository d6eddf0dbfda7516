#pragma once
// CHNTEXTOUT: draws a row of byte cells in which GB2312 characters are pairs of bytes with the high
// bit set. Byte i lands in the cell at x + i * CharWidth; a byte below 128 is one cell of the fixed
// font. High-bit bytes pair up from the first of each stretch of them: a valid GB2312 pair is one
// glyph over its two cells, any other pair two replacement marks, and a high-bit byte left without
// a partner one mark; so the pairs of an HZ run stay at its even offsets. A NUL shows a blank cell. Cells are
// painted whole, glyph and background, because repaints of received text do not erase first. Accepts up to 81
// bytes.
#include "platform/device_context.h"

namespace tavlin {

inline constexpr int ChnTextMaxCount = 81;

inline int CHNTEXTOUT(IDeviceContext& dc, int x, int y, const Byte* text, int count) {
  if (count < 0) count = 0;
  if (count > ChnTextMaxCount) count = ChnTextMaxCount;
  return dc.ChnTextOut(x, y, text, count);
}

// Whether the two bytes lie in the code range of GB2312 (EUC-CN rows 1-9 and 16-87). Unassigned
// codes inside the range are for the drawer to find out.
inline bool IsGb2312Pair(Byte lead, Byte trail) {
  return ((lead >= 0xA1 && lead <= 0xA9) || (lead >= 0xB0 && lead <= 0xF7)) && trail >= 0xA1 && trail <= 0xFE;
}

}  // namespace tavlin

/*
 * Applies one SGR sequence to the pen in a single pass from left to right, changing it in place,
 * so a later parameter overrides an earlier one and whatever the list leaves unmentioned carries
 * over. Sub-parameters joined by colons are read with the parameter before them and then skipped
 * as a group. The semicolon form of a colour instead takes the parameters after it by moving the
 * loop index itself.
 */
#include "core/ansi_sgr.h"

namespace tavlin {

void ApplySgr(const TAnsiSequence& seq, TCellAttrs& pen) {
  if (seq.Count == 0) {
    pen = TCellAttrs{};
    return;
  }
  auto subCount = [&](int i) {  // the sub-parameters after parameter i
    // For 4:3;1 this gives 1 at i = 0: the 3 follows a colon, the 1 does not.
    int k = 0;
    while (i + 1 + k < seq.Count && seq.AfterColon[static_cast<size_t>(i + 1 + k)]) ++k;
    return k;
  };
  for (int i = 0; i < seq.Count; ++i) {
    // An empty parameter reads as 0, so 1;;4 resets the pen in between and leaves only the
    // underline.
    const uint32_t p = seq.Param(i, 0);
    const int subs = subCount(i);
    switch (p) {
      case 0: pen = TCellAttrs{}; break;
      case 1: pen.Flags |= CellBold; break;
      case 2: pen.Flags |= CellDim; break;
      case 3: pen.Flags |= CellItalic; break;
      case 4: {
        // Both bits go first, so the two styles never combine and 4:0 ends with neither.
        pen.Flags &= static_cast<uint16_t>(~(CellUnderline | CellDoubleUnderline));
        const uint32_t style = subs > 0 ? seq.Param(i + 1, 0) : 1;
        if (style == 2)
          pen.Flags |= CellDoubleUnderline;
        else if (style != 0)
          pen.Flags |= CellUnderline;  // curly, dotted and dashed drawn as single
        break;
      }
      case 5:
      case 6: pen.Flags |= CellBlink; break;
      case 7: pen.Flags |= CellInverse; break;
      case 8: pen.Flags |= CellInvisible; break;
      case 9: pen.Flags |= CellStrike; break;
      case 21:
        pen.Flags &= static_cast<uint16_t>(~CellUnderline);
        pen.Flags |= CellDoubleUnderline;
        break;
      case 22: pen.Flags &= static_cast<uint16_t>(~(CellBold | CellDim)); break;
      case 23: pen.Flags &= static_cast<uint16_t>(~CellItalic); break;
      case 24: pen.Flags &= static_cast<uint16_t>(~(CellUnderline | CellDoubleUnderline)); break;
      case 25: pen.Flags &= static_cast<uint16_t>(~CellBlink); break;
      case 27: pen.Flags &= static_cast<uint16_t>(~CellInverse); break;
      case 28: pen.Flags &= static_cast<uint16_t>(~CellInvisible); break;
      case 29: pen.Flags &= static_cast<uint16_t>(~CellStrike); break;
      case 39: pen.Fg = TCellColor::Default; break;
      case 49: pen.Bg = TCellColor::Default; break;
      case 38:
      case 48: {
        uint32_t& target = p == 38 ? pen.Fg : pen.Bg;
        if (subs > 0) {
          // ITU form: 38:5:n or 38:2:[colour space]:r:g:b.
          const uint32_t kind = seq.Param(i + 1, 0);
          if (kind == 5 && subs >= 2 && seq.Param(i + 2, 0) < 256)
            target = TCellColor::Indexed(static_cast<uint8_t>(seq.Param(i + 2, 0)));
          if (kind == 2 && subs >= 4) {
            // With five or more, a colour space sits before red: 38:2::10:20:30 starts at i + 3,
            // 38:2:10:20:30 at i + 2.
            const int at = subs >= 5 ? i + 3 : i + 2;
            const uint32_t r = seq.Param(at, 0), g = seq.Param(at + 1, 0), b = seq.Param(at + 2, 0);
            if (r < 256 && g < 256 && b < 256)
              target =
                  TCellColor::Rgb(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
          }
          break;
        }
        // xterm's form with semicolons: 38;5;n or 38;2;r;g;b. Anything else ends the list.
        const uint32_t kind = seq.Param(i + 1, 0);
        if (kind == 5 && i + 2 < seq.Count) {
          if (seq.Param(i + 2, 0) < 256)
            target = TCellColor::Indexed(static_cast<uint8_t>(seq.Param(i + 2, 0)));
          // Skipped even when the index is out of range, so 38;5;300;1 keeps the old colour and
          // still sets bold.
          i += 2;
        } else if (kind == 2 && i + 4 < seq.Count) {
          const uint32_t r = seq.Param(i + 2, 0), g = seq.Param(i + 3, 0), b = seq.Param(i + 4, 0);
          if (r < 256 && g < 256 && b < 256)
            target =
                TCellColor::Rgb(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
          i += 4;
        } else {
          // Going on would take the 5 of a cut-short 38;5 for blink.
          return;
        }
        continue;
      }
      default:
        if (p >= 30 && p <= 37) pen.Fg = TCellColor::Indexed(static_cast<uint8_t>(p - 30));
        if (p >= 40 && p <= 47) pen.Bg = TCellColor::Indexed(static_cast<uint8_t>(p - 40));
        // The bright colours follow the first eight: 97 gives index 15.
        if (p >= 90 && p <= 97) pen.Fg = TCellColor::Indexed(static_cast<uint8_t>(p - 90 + 8));
        if (p >= 100 && p <= 107) pen.Bg = TCellColor::Indexed(static_cast<uint8_t>(p - 100 + 8));
        break;
    }
    // Without this the 3 of 4:3 would turn on italic; it covers unknown codes too.
    i += subs;
  }
}

}  // namespace tavlin

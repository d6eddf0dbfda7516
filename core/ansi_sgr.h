#pragma once
// SGR, Select Graphic Rendition: the attributes a CSI ... m sets on the pen. 0 (or none), 1, 2, 3,
// 4 (4:0 to 4:5 for its styles, curly and the rest drawn single), 5 and 6 (blink), 7, 8, 9, 21
// (double underline), 22 to 29 (each off), 30 to 37, 38;5;n and 38;2;r;g;b (with ':' too), 39,
// 40 to 47, 48 as 38, 49, 90 to 97 and 100 to 107 (the bright eight). Others are passed over; an
// extended colour that is cut short ends the list, as xterm reads it.

#include "core/ansi_parser.h"
#include "core/cell_screen.h"

namespace tavlin {

void ApplySgr(const TAnsiSequence& seq, TCellAttrs& pen);

}  // namespace tavlin

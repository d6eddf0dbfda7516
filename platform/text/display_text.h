#pragma once
// A screen line as a person reads it: the cells the window draws in HZ on, each with its UTF-8,
// for Copy and the history window. HZ runs give their Chinese characters, the delimiter pairs are
// told apart so a copy can leave them out, and outside the runs a "~~" is one cell of "~", as HZ
// means it (the window still draws both).
#include <cstdint>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/hz_decoder.h"
#include "core/screen_lines.h"
#include "platform/text/gb2312_text.h"

namespace tavlin {

struct TDisplayCell {
  int16_t Col = 0;         // the first column the cell covers
  int8_t Width = 1;        // 2 for a Chinese character
  bool Delimiter = false;  // one byte of a recognised delimiter pair ("~{", "~}" or the user's)
  std::string Utf8;
};

class TDisplayText {
 public:
  // False when the system has no GB2312 converter: every Chinese character then reads U+FFFD.
  bool Ready() const { return Glyphs.Ready(); }

  // The cells of a NUL-terminated line's text (at most 80 bytes) as the window draws it in HZ on;
  // state is the line's own (THzLineState), how a wrap left it.
  std::vector<TDisplayCell> Cells(const Byte* text, const THzDelimiters& delimiters,
                                  THzLineState state = {}) const;
  // The UTF-8 of the cells that start in the columns [fromCol, toCol), delimiters left out and
  // trailing blanks removed.
  std::string Utf8(const Byte* text, const THzDelimiters& delimiters, int fromCol = 0, int toCol = ScreenCols,
                   THzLineState state = {}) const;

 private:
  mutable TGb2312Text Glyphs;
};

}  // namespace tavlin

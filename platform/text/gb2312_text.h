#pragma once
// Display bytes (ASCII with GB2312 pairs whose high bits are set) as UTF-8 for a person to read.
#include <string>
#include <string_view>

#include "platform/text/gb2312_codec.h"

namespace tavlin {

class TGb2312Text {
 public:
  bool Ready() const { return Codec.Ready(); }

  // Appends the UTF-8 form of the glyph starting at bytes[0] and returns how many bytes it took:
  // 2 for two high-bit bytes (their GB2312 character, or U+FFFD twice when there is none, one for
  // each cell, as the window draws them), else 1. A high-bit byte without a high-bit partner gives
  // U+FFFD, so does a control byte (only a custom display delimiter can put one there); a NUL shows
  // as a blank.
  size_t AppendGlyph(std::string_view bytes, std::string& out);

 private:
  TGb2312Codec Codec;
};

}  // namespace tavlin

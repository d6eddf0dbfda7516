#pragma once
// Display bytes (ASCII with GB2312 pairs whose high bits are set) as UTF-8 for a person to read.
#include <iconv.h>

#include <string>
#include <string_view>

namespace tavlin {

class TGb2312Text {
 public:
  TGb2312Text();
  ~TGb2312Text();
  TGb2312Text(const TGb2312Text&) = delete;
  TGb2312Text& operator=(const TGb2312Text&) = delete;

  bool Ready() const { return Converter != reinterpret_cast<iconv_t>(-1); }

  // Appends the UTF-8 form of one glyph starting at bytes[0] and returns how many bytes it took:
  // 2 for a valid GB2312 pair, else 1. A high-bit byte outside a valid pair gives U+FFFD, so does a
  // control byte (only a custom display delimiter can put one there); a NUL shows as a blank.
  size_t AppendGlyph(std::string_view bytes, std::string& out);

 private:
  iconv_t Converter;
};

}  // namespace tavlin

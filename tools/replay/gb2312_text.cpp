/*
 * Converts display bytes to UTF-8 one glyph per call, through a single iconv handle that lives as
 * long as the object.
 */
#include "tools/replay/gb2312_text.h"

namespace tavlin {

namespace {
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD
}

TGb2312Text::TGb2312Text() : Converter(iconv_open("UTF-8", "GB2312")) {}

TGb2312Text::~TGb2312Text() {
  if (Ready()) iconv_close(Converter);
}

size_t TGb2312Text::AppendGlyph(std::string_view bytes, std::string& out) {
  const auto b = static_cast<unsigned char>(bytes[0]);
  if (b == 0) {
    out += ' ';
    return 1;
  }
  if (b < 0x20 || b == 0x7F) {
    out += kReplacement;
    return 1;
  }
  if (b < 0x80) {
    out += static_cast<char>(b);
    return 1;
  }
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[1]) >= 0x80 && Ready()) {
    char pair[2] = {bytes[0], bytes[1]};
    char utf8[8];
    char* in = pair;
    size_t inLeft = 2;
    char* to = utf8;
    size_t toLeft = sizeof utf8;
    // Resets the shared handle, so that nothing from an earlier pair affects this one.
    iconv(Converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(Converter, &in, &inLeft, &to, &toLeft) != static_cast<size_t>(-1) && inLeft == 0) {
      out.append(utf8, static_cast<size_t>(to - utf8));
      return 2;
    }
  }
  // Just one byte is used up, so the next gets its own try: A1 41 gives U+FFFD, then "A".
  out += kReplacement;
  return 1;
}

}  // namespace tavlin

#include "platform/text/gb2312_text.h"

namespace tavlin {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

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
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[1]) >= 0x80) {
    // Two high bytes are one character, as the window draws them, also when GB2312 lacks it.
    if (const auto c = Codec.Decode(b, static_cast<unsigned char>(bytes[1]))) {
      AppendUtf8(*c, out);
    } else {
      out += kReplacement;
      out += kReplacement;
    }
    return 2;
  }
  out += kReplacement;
  return 1;
}

}  // namespace tavlin

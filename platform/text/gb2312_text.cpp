#include "platform/text/gb2312_text.h"

#include "core/utf8.h"

namespace tavlin {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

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

/*
 * Encoding picks the sequence length from the value's range, decoding from the lead byte; no state
 * is kept between calls, so a caller walks a string by passing the same p again.
 */
#include "core/utf8.h"

namespace tavlin {

void AppendUtf8(char32_t ch, std::string& out) {
  if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) ch = 0xFFFD;
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    // U+4E2D splits into 4, 0x38 and 0x2D, giving E4 B8 AD.
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& p) {
  // p must be below text.size(). It moves before any check, so even a failed call makes progress.
  const auto b = static_cast<unsigned char>(text[p++]);
  if (b < 0x80) return b;
  int n = 0;
  char32_t ch = 0, least = 0;
  if (b >= 0xC2 && b <= 0xDF)
    n = 2, ch = b & 0x1F, least = 0x80;
  else if (b >= 0xE0 && b <= 0xEF)
    n = 3, ch = b & 0x0F, least = 0x800;
  else if (b >= 0xF0 && b <= 0xF4)
    n = 4, ch = b & 0x07, least = 0x10000;
  else
    return std::nullopt;
  for (int i = 1; i < n; ++i) {
    // The byte that breaks a sequence is not consumed: E4 41 gives none, then 'A'.
    if (p == text.size() || (static_cast<unsigned char>(text[p]) & 0xC0) != 0x80) return std::nullopt;
    ch = ch << 6 | (static_cast<unsigned char>(text[p++]) & 0x3F);
  }
  // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below 0x800, and F4 90 80 80
  // to 0x110000.
  if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
  return ch;
}

}  // namespace tavlin

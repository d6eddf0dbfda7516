#include "app/paste_text.h"

#include <optional>

#include "platform/text/gb2312_codec.h"
#include "platform/text/utf8_to_hz.h"

namespace tavlin {
namespace {

// The code point at p, moving p past it; nullopt for a bad piece (one byte, or a sequence cut
// short), which p is moved past as well.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& p) {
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
    if (p == text.size() || (static_cast<unsigned char>(text[p]) & 0xC0) != 0x80) return std::nullopt;
    ch = ch << 6 | (static_cast<unsigned char>(text[p++]) & 0x3F);
  }
  if (ch < least || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return std::nullopt;
  return ch;
}

}  // namespace

TPasteBytes EncodePaste(std::string_view utf8, bool hzOff) {
  const TGb2312Codec codec;
  TPasteBytes out;
  // Off HZ: the bytes themselves. HZ: first the text the line can carry, still UTF-8, for the
  // encoder.
  std::string text;
  text.reserve(utf8.size() + utf8.size() / 4);
  for (std::size_t p = 0; p < utf8.size();) {
    const std::size_t at = p;
    const std::optional<char32_t> ch = NextCodePoint(utf8, p);
    if (ch == U'\r' || ch == U'\n') {
      if (ch == U'\r' && p < utf8.size() && utf8[p] == '\n') ++p;
      text += '\r';
      continue;
    }
    const std::string gb = ch ? codec.Encode(*ch) : std::string();
    if (gb.empty()) {
      text += '?';
      ++out.NotSent;
    } else if (hzOff) {
      text += gb;
    } else {
      text.append(utf8.substr(at, p - at));
    }
  }
  if (hzOff) {
    out.Bytes = std::move(text);
    return out;
  }
  const TGb2312Table* table = TGb2312Table::Get();
  if (!table) {
    // Without GB2312 everything left is ASCII.
    for (char c : text) out.Bytes += c == '~' ? std::string("~~") : std::string(1, c);
    return out;
  }
  // Every character left has a GB2312 form, so the encoder has nothing to refuse.
  hz::TUtf8ToHz encoder(*table, hz::TErrorMode::Strict);
  encoder.Convert(text, out.Bytes);
  encoder.Finish(out.Bytes);
  return out;
}

}  // namespace tavlin

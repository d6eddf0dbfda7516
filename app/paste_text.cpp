#include "app/paste_text.h"

#include <optional>

#include "platform/text/gb2312_codec.h"
#include "platform/text/utf8.h"
#include "platform/text/utf8_to_hz.h"

namespace tavlin {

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

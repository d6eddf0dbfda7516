#include "app/paste_text.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "core/utf8.h"
#include "platform/text/gb2312_codec.h"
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
    if (ch && (*ch < 0x20 || *ch == 0x7F) && *ch != U'\t') {
      text += ' ';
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

TPasteBytes EncodeHostPaste(std::string_view utf8, const THostEncoder& encoder, bool bracketed) {
  TPasteBytes out;
  std::u32string text;
  text.reserve(utf8.size());
  for (std::size_t p = 0; p < utf8.size();) {
    const std::optional<char32_t> ch = NextCodePoint(utf8, p);
    if (!ch) {
      text += U'?';
      ++out.NotSent;
      continue;
    }
    if (*ch == U'\r' || *ch == U'\n') {
      if (*ch == U'\r' && p < utf8.size() && utf8[p] == '\n') ++p;
      text += U'\r';
      continue;
    }
    const bool c0 = *ch < 0x20 || *ch == 0x7F, c1 = *ch >= 0x80 && *ch < 0xA0;
    const bool kept = *ch == U'\t' || (bracketed && c0 && *ch != 0x1B);
    text += (c0 || c1) && !kept ? U' ' : *ch;
  }
  if (bracketed) out.Bytes = BracketedPasteStart;
  out.NotSent += encoder.Encode(text, out.Bytes);
  if (bracketed) out.Bytes += BracketedPasteEnd;
  return out;
}

double LineSeconds(std::size_t bytes, const std::optional<DCB>& line) {
  if (!line || line->BaudRate == 0) return 0;
  const unsigned bits = 1u + line->ByteSize + (line->Parity == TParity::None ? 0u : 1u) + line->StopBits;
  return static_cast<double>(bytes) * bits / line->BaudRate;
}

std::string GroupedNumber(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
    out += digits[i];
  }
  return out;
}

namespace {

std::string Duration(double seconds) {
  const auto s = static_cast<long long>(std::ceil(seconds));
  if (s < 60) return std::to_string(s) + (s == 1 ? " second" : " seconds");
  const long long m = (s + 30) / 60;
  if (m < 120) return std::to_string(m) + (m == 1 ? " minute" : " minutes");
  const long long h = m / 60, rest = m % 60;
  return std::to_string(h) + (h == 1 ? " hour " : " hours ") + std::to_string(rest) +
         (rest == 1 ? " minute" : " minutes");
}

}  // namespace

std::string PasteQuestion(std::size_t bytes, const std::optional<DCB>& line) {
  std::string text = "Paste " + GroupedNumber(bytes) + " bytes?";
  if (const double seconds = LineSeconds(bytes, line); seconds > 0)
    text += " At " + std::to_string(line->BaudRate) + " bit/s this takes about " + Duration(seconds) + ".";
  return text + " Escape or \"Stop Paste\" stops it while it goes out.";
}

std::string PasteProgressText(std::size_t sent, std::size_t total) {
  if (total == 0 || sent >= total) return {};
  return "paste " + std::to_string(sent * 100 / total) + " % of " + GroupedNumber(total) +
         " bytes, Esc stops";
}

}  // namespace tavlin

#include "app/paste_text.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "core/host_encoding.h"
#include "core/utf8.h"

namespace tavlin {

namespace {

enum class TPasteControls {
  Blanked,    // every control but tab and the line ends a blank (C1 ones too)
  Bracketed,  // kept, but ESC and the C1 ones, which could end the bracket
  Today,      // C0 and DEL blanked, C1 ones left to the encoder (which has no form for them)
};

// The pasted text as the characters to encode: line ends as CR, controls as the mode says, a piece
// of bad UTF-8 as "?" (counted in notSent).
std::u32string PasteChars(std::string_view utf8, TPasteControls controls, std::size_t& notSent) {
  std::u32string text;
  text.reserve(utf8.size());
  for (std::size_t p = 0; p < utf8.size();) {
    const std::optional<char32_t> ch = NextCodePoint(utf8, p);
    if (!ch) {
      text += U'?';
      ++notSent;
      continue;
    }
    if (*ch == U'\r' || *ch == U'\n') {
      if (*ch == U'\r' && p < utf8.size() && utf8[p] == '\n') ++p;
      text += U'\r';
      continue;
    }
    const bool c0 = *ch < 0x20 || *ch == 0x7F, c1 = *ch >= 0x80 && *ch < 0xA0;
    bool blank = false;
    switch (controls) {
      case TPasteControls::Blanked: blank = (c0 || c1) && *ch != U'\t'; break;
      case TPasteControls::Bracketed: blank = *ch == 0x1B || c1; break;
      case TPasteControls::Today: blank = c0 && *ch != U'\t'; break;
    }
    text += blank ? U' ' : *ch;
  }
  return text;
}

}  // namespace

TPasteBytes EncodePaste(std::string_view utf8, bool hzOff) {
  // GB2312's 8-bit pairs, or HZ over them: the encoders of the host encodings, the same that encode
  // what is typed and committed.
  static const std::unique_ptr<THostEncoder> gb2312 = MakeHostEncoder(THostEncoding::Gb2312);
  static const std::unique_ptr<THostEncoder> hz = MakeHostEncoder(THostEncoding::Hz);
  TPasteBytes out;
  const std::u32string text = PasteChars(utf8, TPasteControls::Today, out.NotSent);
  out.Bytes.reserve(text.size() + text.size() / 2);
  out.NotSent += (hzOff ? *gb2312 : *hz).Encode(text, out.Bytes);
  return out;
}

TPasteBytes EncodeHostPaste(std::string_view utf8, const THostEncoder& encoder, bool bracketed) {
  TPasteBytes out;
  const std::u32string text =
      PasteChars(utf8, bracketed ? TPasteControls::Bracketed : TPasteControls::Blanked, out.NotSent);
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

/*
 * Converts between the table's 7-bit pairs and high-bit pairs, turning the table's 0 into an empty
 * string or nullopt.
 */
#include "platform/text/gb2312_codec.h"

namespace tavlin {

std::string TGb2312Codec::Encode(char32_t ch) const {
  // Comes before the table check, so ASCII encodes even without a table.
  if (ch < 0x80) return std::string(1, static_cast<char>(ch));
  if (!Table) return {};
  const std::uint16_t pair = Table->Encode(ch);
  if (pair == 0) return {};
  // For example, 0x3021 becomes the bytes 0xB0 0xA1.
  return {static_cast<char>((pair >> 8) | 0x80), static_cast<char>((pair & 0xFF) | 0x80)};
}

std::optional<char32_t> TGb2312Codec::Decode(Byte lead, Byte trail) const {
  if (!Table || lead < 0x80 || trail < 0x80) return std::nullopt;
  const char32_t ch =
      Table->Decode(static_cast<std::uint8_t>(lead & 0x7F), static_cast<std::uint8_t>(trail & 0x7F));
  if (ch == 0) return std::nullopt;
  return ch;
}

}  // namespace tavlin

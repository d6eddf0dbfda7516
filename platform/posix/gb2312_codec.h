#pragma once
// GB2312 (EUC-CN) through iconv: typed characters to the bytes the line carries, and the byte
// pairs of received text to the characters the drawer shows.
#include <cstdint>
#include <optional>
#include <string>

#include "core/bytes.h"

namespace tavlin {

class TGb2312Codec {
 public:
  TGb2312Codec();
  ~TGb2312Codec();
  TGb2312Codec(const TGb2312Codec&) = delete;
  TGb2312Codec& operator=(const TGb2312Codec&) = delete;

  // The GB2312 bytes of one Unicode character: one byte below 128, a high-bit pair for a Chinese
  // character, empty when GB2312 lacks it.
  std::string Encode(char32_t ch);
  // The Unicode character of a high-bit pair, or none when the pair is no GB2312 character.
  std::optional<char32_t> Decode(Byte lead, Byte trail);
  // False when the system has no GB2312 converter: nothing then encodes or decodes.
  bool Ready() const;

 private:
  void* ToGb;    // iconv_t, UTF-32LE -> GB2312
  void* FromGb;  // iconv_t, GB2312 -> UTF-32LE
};

}  // namespace tavlin

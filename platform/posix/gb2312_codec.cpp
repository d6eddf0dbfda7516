/*
 * Converts one character at a time between UTF-32LE and GB2312, with a separate iconv descriptor
 * for each direction that lives as long as the object. Either can fail to open, so each conversion
 * checks its own, while Ready demands both.
 */
#include "platform/posix/gb2312_codec.h"

#include <iconv.h>

#include <cstdint>
#include <cstring>

namespace tavlin {
namespace {
const iconv_t Bad = reinterpret_cast<iconv_t>(static_cast<intptr_t>(-1));
}

TGb2312Codec::TGb2312Codec()
    : ToGb(iconv_open("GB2312", "UTF-32LE")), FromGb(iconv_open("UTF-32LE", "GB2312")) {}

TGb2312Codec::~TGb2312Codec() {
  if (static_cast<iconv_t>(ToGb) != Bad) iconv_close(static_cast<iconv_t>(ToGb));
  if (static_cast<iconv_t>(FromGb) != Bad) iconv_close(static_cast<iconv_t>(FromGb));
}

bool TGb2312Codec::Ready() const {
  return static_cast<iconv_t>(ToGb) != Bad && static_cast<iconv_t>(FromGb) != Bad;
}

std::string TGb2312Codec::Encode(char32_t ch) {
  if (ch < 0x80) return std::string(1, static_cast<char>(ch));
  iconv_t cd = static_cast<iconv_t>(ToGb);
  if (cd == Bad) return {};
  // The call with null buffers puts the descriptor back in its initial state, so nothing from an
  // earlier conversion carries over.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // Low byte first on any machine, as UTF-32LE requires: U+4E2D becomes 2D 4E 00 00.
  unsigned char in[4] = {static_cast<unsigned char>(ch), static_cast<unsigned char>(ch >> 8),
                         static_cast<unsigned char>(ch >> 16), static_cast<unsigned char>(ch >> 24)};
  char out[8];
  char* inp = reinterpret_cast<char*>(in);
  char* outp = out;
  size_t inLeft = sizeof in, outLeft = sizeof out;
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) return {};
  return std::string(out, static_cast<size_t>(outp - out));
}

std::optional<char32_t> TGb2312Codec::Decode(Byte lead, Byte trail) {
  // Both bytes must lie in A1 to FE; anything else is turned away before iconv sees it.
  if (lead < 0xA1 || trail < 0xA1 || lead == 0xFF || trail == 0xFF) return std::nullopt;
  iconv_t cd = static_cast<iconv_t>(FromGb);
  if (cd == Bad) return std::nullopt;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
  unsigned char out[8];
  char* inp = in;
  char* outp = reinterpret_cast<char*>(out);
  size_t inLeft = 2, outLeft = sizeof out;
  if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
  // Exactly one UTF-32 unit is accepted, then rebuilt from its lowest byte up.
  if (sizeof out - outLeft != 4) return std::nullopt;
  return static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24));
}

}  // namespace tavlin

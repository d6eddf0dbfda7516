// The host decoders on arbitrary bytes. The first byte chooses the encoding, the second how the rest
// is cut into pieces. Checked: the pieces decode to what the whole decodes to, and byte by byte too;
// every code point is a Unicode scalar value, at most one per byte; and what decodes, encodes (where
// nothing is missing) to bytes that decode to it again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/host_encoding.h"

namespace {

using tavlin::THostEncoding;

constexpr THostEncoding kEncodings[] = {THostEncoding::Gb2312, THostEncoding::Gbk,  THostEncoding::Gb18030,
                                        THostEncoding::Big5,   THostEncoding::Utf8, THostEncoding::Hz};

// Piece lengths from 1 to 16 as seed gives them; 0 for the whole at once.
std::u32string Decode(THostEncoding encoding, std::string_view input, std::uint32_t seed) {
  auto decoder = tavlin::MakeHostDecoder(encoding);
  std::u32string out;
  const bool whole = seed == 0;
  while (!input.empty()) {
    seed = seed * 1103515245u + 12345u;
    const size_t length = whole ? input.size() : std::min<size_t>(input.size(), 1 + (seed >> 16) % 16);
    decoder->Decode(input.substr(0, length), out);
    input.remove_prefix(length);
  }
  decoder->Finish(out);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const THostEncoding encoding = kEncodings[data[0] % std::size(kEncodings)];
  const std::uint32_t seed = data[1];
  const std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::u32string text = Decode(encoding, input, 0);
  if (Decode(encoding, input, seed | 1) != text) std::abort();
  auto bytewise = tavlin::MakeHostDecoder(encoding);
  std::u32string byByte;
  for (char b : input) bytewise->Decode(std::string_view(&b, 1), byByte);
  bytewise->Finish(byByte);
  if (byByte != text) std::abort();

  if (text.size() > input.size()) std::abort();
  for (char32_t ch : text)
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch < 0xE000)) std::abort();

  std::string encoded;
  if (tavlin::MakeHostEncoder(encoding)->Encode(text, encoded) == 0 && Decode(encoding, encoded, 0) != text)
    std::abort();
  return 0;
}

#pragma once
// The scrolling HZ stream's text (about half of it Chinese) in another host encoding, cut to the
// same 10 MiB: the Chinese floods the decoders and the ANSI emulation are measured on.
#include <string>

#include "bench/core/streams.h"
#include "core/host_encoding.h"

namespace tavlin::bench {

inline std::string ChineseTextIn(THostEncoding encoding) {
  auto decoder = MakeHostDecoder(THostEncoding::Hz);
  std::u32string text;
  const std::string hz = ScrollingHzStream(2 * kScrollingTextBytes);
  decoder->Decode(hz, text);
  decoder->Finish(text);
  std::string bytes;
  MakeHostEncoder(encoding)->Encode(text, bytes);
  bytes.resize(kScrollingTextBytes);
  return bytes;
}

}  // namespace tavlin::bench

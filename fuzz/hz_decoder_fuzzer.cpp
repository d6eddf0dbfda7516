// DecodeHzLine on arbitrary texts, delimiters and line states, and HzWrapStart on what it returns.
// The text is copied into a buffer exactly as long as the text and its terminator, so
// AddressSanitizer fails any access behind the terminator; the bytes behind an early NUL are
// poisoned as well. Input: 8 delimiter bytes, a mode byte (bit 0 Off HZ; bits 1 to 7 the line
// state), the byte a wrap would bring, then the text.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/hz_decoder.h"

using tavlin::Byte;
using tavlin::THzHalf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 10) return 0;
  tavlin::THzDelimiters delimiters;
  for (int i = 0; i < 8; ++i) delimiters[i] = data[i];
  const bool hzOff = data[8] & 1;
  tavlin::THzLineState state;
  state.Start.InRun = data[8] & 2;
  state.Start.Half = static_cast<THzHalf>(data[8] >> 2 & 3);
  state.LastColumnOverwritten = data[8] & 16;
  state.WrapsBelow = data[8] & 32;
  state.EndsInHalf = static_cast<THzHalf>(data[8] >> 6 & 3);
  const Byte next = data[9];
  data += 10;
  size -= 10;
  if (size > 200) size = 200;

  auto text = std::make_unique<Byte[]>(size + 1);
  std::memcpy(text.get(), data, size);
  text[size] = 0;
  const size_t length = std::strlen(reinterpret_cast<const char*>(text.get()));
  // Only the text and its terminator may be touched.
  ASAN_POISON_MEMORY_REGION(text.get() + length + 1, size - length);
  const tavlin::THzStart end = tavlin::DecodeHzLine(text.get(), delimiters, hzOff, state);
  ASAN_UNPOISON_MEMORY_REGION(text.get() + length + 1, size - length);
  // The screen asks where a wrap goes on only below a full row, the row's own bytes in hand.
  if (length == 80) {
    THzHalf above = THzHalf::Nothing;
    const tavlin::THzStart start = tavlin::HzWrapStart(end, data[79], next, data, delimiters, &above);
    if ((above == THzHalf::Nothing) != (start.Half != THzHalf::Front && start.Half != THzHalf::End))
      std::abort();
  }
  return 0;
}

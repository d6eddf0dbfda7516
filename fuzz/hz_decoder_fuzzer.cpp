// DecodeHzLine on arbitrary texts and delimiters. The text is copied into a buffer exactly as long as
// the text and its terminator, so AddressSanitizer fails any access behind the terminator; the bytes
// behind an early NUL are poisoned as well.
#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "core/hz_decoder.h"

using tavlin::Byte;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  tavlin::THzDelimiters delimiters;
  for (int i = 0; i < 8; ++i) delimiters[i] = data[i];
  const bool hzOff = data[8] & 1;
  data += 9;
  size -= 9;
  if (size > 200) size = 200;

  auto text = std::make_unique<Byte[]>(size + 1);
  std::memcpy(text.get(), data, size);
  text[size] = 0;
  const size_t length = std::strlen(reinterpret_cast<const char*>(text.get()));
  // Only the text and its terminator may be touched.
  ASAN_POISON_MEMORY_REGION(text.get() + length + 1, size - length);
  tavlin::DecodeHzLine(text.get(), delimiters, hzOff);
  ASAN_UNPOISON_MEMORY_REGION(text.get() + length + 1, size - length);
  return 0;
}

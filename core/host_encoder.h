#pragma once
// Unicode text as the host's bytes, for what is typed, committed by the input method or pasted.
#include <cstddef>
#include <string>
#include <string_view>

namespace tavlin {

class THostEncoder {
 public:
  virtual ~THostEncoder() = default;
  // Appends the bytes of Text to Out. A character the encoding has no form for (and anything that is
  // no Unicode character: a surrogate, a value beyond U+10FFFF) goes as "?"; the result is how many
  // did, for the caller to ring and count. Each call's bytes stand alone: a shifting encoding (HZ)
  // starts and ends them in its ASCII mode.
  virtual std::size_t Encode(std::u32string_view Text, std::string& Out) const = 0;
};

}  // namespace tavlin

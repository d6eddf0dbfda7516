#pragma once
// What the HZ converters share: how they treat bad input, and what they tell of the first fault.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tavlin::hz {

enum class TErrorMode {
  Strict,   // stop at the first bad byte
  Replace,  // put a replacement in its place and go on
};

struct TConversionError {
  std::uint64_t Offset = 0;  // of the first byte of the bad input, counted from the stream's start
  std::string Reason;        // for a person: what is wrong there
};

// A converter's buffer form run at the end of out: room bytes made, what convert(buffer, written)
// put there kept. Both converters' string forms go through it.
template <class Convert>
bool AppendConverted(std::string& out, std::size_t room, Convert convert) {
  const std::size_t start = out.size();
  out.resize(start + room);
  std::size_t written = 0;
  const bool ok = convert(out.data() + start, written);
  out.resize(start + written);
  return ok;
}

// A byte for a message: "0x7E", with the character for a printable one ("0x7E '~'").
std::string DescribeByte(unsigned char b);

}  // namespace tavlin::hz

#pragma once
// The output buffer the host decoders share: room made once per call, written through a pointer.
#include <cstddef>
#include <string>

namespace tavlin {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Every decoder makes at most one code point of each byte it is given, and at most kHeldRoom more of
// the bytes it held from the call before.
inline constexpr std::size_t kHeldRoom = 4;

class TDecodeOutput {
 public:
  TDecodeOutput(std::u32string& out, std::size_t bytes) : Out(out), Start(out.size()) {
    Out.resize(Start + bytes + kHeldRoom);
    Next = Out.data() + Start;
  }
  ~TDecodeOutput() { Out.resize(static_cast<std::size_t>(Next - Out.data())); }
  TDecodeOutput(const TDecodeOutput&) = delete;
  TDecodeOutput& operator=(const TDecodeOutput&) = delete;

  char32_t* Next;

 private:
  std::u32string& Out;
  std::size_t Start;
};

}  // namespace tavlin

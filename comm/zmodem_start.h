#pragma once
// Seeing a host start a ZMODEM transfer in what it sends: the hex header a sender opens with
// (ZRQINIT: "the host sends files", e.g. `sz` run on the host) or a receiver's (ZRINIT: the host runs
// `rz` and waits for files). What comes before the header is the host's text as ever.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tavlin {

enum class TZmodemStart : uint8_t { None, HostSends, HostReceives };

class TZmodemWatch {
 public:
  struct TFound {
    TZmodemStart Start = TZmodemStart::None;
    // Where in the bytes just given the header ends: the bytes before its first byte are text (the
    // header may have begun in an earlier call), the rest belongs to the transfer.
    std::size_t End = 0;
  };
  // Looks at the bytes as they arrive; a header split between calls is found all the same.
  TFound Watch(std::string_view bytes);

 private:
  std::size_t Matched = 0;
};

}  // namespace tavlin

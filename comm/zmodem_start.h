#pragma once
// Seeing a host start a ZMODEM transfer in what it sends: the hex header a sender opens with
// (ZRQINIT: "the host sends files", e.g. `sz` run on the host) or a receiver's (ZRINIT: the host runs
// `rz` and waits for files). What comes before the header is the host's text as ever.
#include <cstddef>
#include <cstdint>
#include <string>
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

// The line's bytes split at a ZMODEM start, for a receive that begins by itself: the text before the
// header stays the terminal's, and the header with everything after it goes to the program started
// for it, which then sees the start as the host sent it. A header begun in an earlier call had its
// first bytes shown as text already; the header is given whole to the program all the same.
class TZmodemSplitter {
 public:
  struct TSplit {
    std::string_view Text;  // the terminal's (all of the bytes when no start was found)
    TZmodemStart Start = TZmodemStart::None;
    std::string Transfer;  // the header and what followed it
  };
  TSplit Split(std::string_view bytes);

 private:
  TZmodemWatch Watch;
};

}  // namespace tavlin

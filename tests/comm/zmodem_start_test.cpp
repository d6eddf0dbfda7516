// A ZMODEM start seen in the host's bytes, whole or split, and text that only looks like one.
#include "comm/zmodem_start.h"

#include <gtest/gtest.h>

#include <string>

namespace tavlin {
namespace {

// Cuts each stream in two at every position, feeds both pieces to a fresh watcher, and checks
// which side the start belongs to and where the header ends. That end lies just past the two
// digits after the B, 6 bytes into Zrqinit, so the expected ends are written as the length of the
// text before it plus 6.
const std::string Zrqinit =
    "**\x18"
    "B00000000000000\r\x8a\x11";
const std::string Zrinit =
    "**\x18"
    "B0100000023be50\r\x8a\x11";

TEST(ZmodemStart, HeadersFoundWholeAndSplitAnywhere) {
  struct TCase {
    std::string Stream;
    TZmodemStart Start;
    std::size_t End;  // where the header ends in the stream
  } cases[] = {
      {"rz\r" + Zrqinit, TZmodemStart::HostSends, 3 + 6},
      {"$ rz waiting\r\n" + Zrinit, TZmodemStart::HostReceives, 14 + 6},
      {"***" + Zrqinit.substr(2), TZmodemStart::HostSends, 7},
      {"** B00 ** **\x18"
       "A00 *\x18"
       "B00" +
           Zrqinit,
       TZmodemStart::HostSends, 22 + 6},
      {"**\x18"
       "B02",
       TZmodemStart::None, 0},
      {"plain text with ** stars", TZmodemStart::None, 0},
  };
  for (const auto& c : cases) {
    for (std::size_t split = 0; split <= c.Stream.size(); ++split) {
      TZmodemWatch watch;
      auto found = watch.Watch(std::string_view(c.Stream).substr(0, split));
      // End counts within the piece just passed: for "rz\r" + Zrqinit split at 5, a find in the
      // second piece ends at 4, and 5 + 4 gives 9.
      std::size_t end = found.End;
      if (found.Start == TZmodemStart::None) {
        found = watch.Watch(std::string_view(c.Stream).substr(split));
        end = split + found.End;
      }
      EXPECT_EQ(found.Start, c.Start) << "stream " << c.Stream << " split at " << split;
      if (c.Start != TZmodemStart::None) {
        EXPECT_EQ(end, c.End) << "split at " << split;
      }
    }
  }
}

}  // namespace
}  // namespace tavlin

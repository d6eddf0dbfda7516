#include "comm/zmodem_start.h"

namespace tavlin {

namespace {

// ZPAD ZPAD ZDLE 'B' and the frame type in hex: "00" ZRQINIT, "01" ZRINIT.
constexpr std::string_view Prefix =
    "**\x18"
    "B0";

}  // namespace

TZmodemWatch::TFound TZmodemWatch::Watch(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (Matched == Prefix.size()) {
      Matched = 0;
      if (c == '0') return {TZmodemStart::HostSends, i + 1};
      if (c == '1') return {TZmodemStart::HostReceives, i + 1};
    }
    if (c == Prefix[Matched]) {
      ++Matched;
    } else {
      // "***\x18B0": the pad may repeat before the ZDLE.
      Matched = c == '*' ? (Matched == 2 ? 2 : 1) : 0;
    }
  }
  return {};
}

TZmodemSplitter::TSplit TZmodemSplitter::Split(std::string_view bytes) {
  const TZmodemWatch::TFound found = Watch.Watch(bytes);
  if (found.Start == TZmodemStart::None) return {bytes, TZmodemStart::None, {}};
  // The header's bytes up to its frame type: the prefix and the type's second digit.
  const std::size_t headerLength = Prefix.size() + 1;
  const std::size_t begin = found.End >= headerLength ? found.End - headerLength : 0;
  TSplit split{bytes.substr(0, begin), found.Start, {}};
  split.Transfer = std::string(Prefix);
  split.Transfer += bytes[found.End - 1];
  split.Transfer.append(bytes.substr(found.End));
  return split;
}

}  // namespace tavlin

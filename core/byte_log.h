#pragma once
// The received bytes as a person reads them in a log: in hex with their offsets (as minicom -H and
// tio -x show them), and as text with the time each line began (as tio's timestamps do).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tavlin {

// Sixteen bytes a line, as hexdump -C writes them: the offset, the bytes in hex in two groups of
// eight, and the printable ASCII between bars ("." for the rest). A last line may be short.
std::string HexLines(std::string_view bytes, uint64_t offset);

// Received text with "[TIME] " before each line, the time taken when the line's first byte arrives.
// A line ends at LF; a CR LF or a lone CR stays in the line as received.
class TTimestampedText {
 public:
  // Now() gives the time as it is to be written ("2027-01-02 09:10:39.123").
  explicit TTimestampedText(std::function<std::string()> now) : Now(std::move(now)) {}
  // Appends to out the bytes with a stamp before each line they begin.
  void Add(std::string_view bytes, std::string& out);

 private:
  std::function<std::string()> Now;
  bool AtLineStart = true;
};

}  // namespace tavlin

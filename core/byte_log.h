#pragma once
// The received bytes as a person reads them in a log: in hex with their offsets (as minicom -H and
// tio -x show them), and as text with the time each line began (as tio's timestamps do).
#include <cstddef>
#include <cstdint>
#include <deque>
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

// The received bytes as the hex view shows them: lines of HexLines, each after the time its first
// byte came ("[09:10:39.123] 00000010  41 42 ..."). A line is closed when it holds sixteen bytes or
// when the line falls quiet (Close), so a reply shows as it came. At most maxLines are kept: the
// oldest go first, and the offsets go on counting.
class THexLog {
 public:
  explicit THexLog(std::size_t maxLines) : MaxLines(maxLines) {}
  // now() is asked for the time when a line begins.
  void Add(std::string_view bytes, const std::function<std::string()>& now);
  void Close();
  std::size_t Count() const { return Lines.size(); }
  const std::string& Line(std::size_t index) const { return Lines[index]; }
  // How many lines were ever closed, those dropped included.
  uint64_t Closed() const { return ClosedLines; }

 private:
  std::size_t MaxLines;
  std::deque<std::string> Lines;
  std::string Open, OpenTime;
  uint64_t Offset = 0;  // of the open line's first byte
  uint64_t ClosedLines = 0;
};

}  // namespace tavlin

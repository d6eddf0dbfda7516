#pragma once
// What a transfer has done so far, read from the messages lrzsz's programs write on their standard
// error when run with -vv: "Receiving: NAME" or "Sending: NAME" as each file begins (a received
// name as it landed, after --rename), then "Bytes received: 1024/ 300000 ..." lines ended by CR, and
// at the end "Transfer complete" or the program's reason for stopping.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin {

struct TTransferProgress {
  std::string File;               // the file under way (its name as landed, for a receive)
  uint64_t Bytes = 0;             // of that file, so far
  std::optional<uint64_t> Total;  // of that file, when the protocol tells it (not XMODEM)
  uint32_t FilesStarted = 0;
  double Rate = 0;  // bytes a second since the file began; the session fills it in from its clock
};

class TTransferMessages {
 public:
  // Takes the program's messages as they arrive, a line possibly split between calls.
  void Feed(std::string_view bytes);
  const TTransferProgress& Progress() const { return Now; }
  // The last message that was no progress line ("Transfer complete", "rz: ..."), for the reason a
  // transfer failed.
  const std::string& LastMessage() const { return Last; }
  // The last few lines, for a failure that needs more than one to explain.
  const std::string& Recent() const { return Tail; }

 private:
  void Line(std::string_view line);
  std::string Partial, Last, Tail;
  TTransferProgress Now;
};

}  // namespace tavlin

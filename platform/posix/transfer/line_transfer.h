#pragma once
// A transfer that holds the line while the screen waits: lrzsz's programs (transfer_session.h) or a
// file's bytes sent as they are (raw_send.h). The window's session drives it from its event loop and
// never waits on it: it hands over what the line received, writes what ToLine() holds and says how
// much the line took, watches the descriptors of Watches() and calls Pump() when one is ready, and at
// least every PumpInterval while the transfer runs.
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "comm/transfer_progress.h"

namespace tavlin {

enum class TTransferState : uint8_t { Running, Done, Cancelled, Failed };

struct TTransferOutcome {
  TTransferState State = TTransferState::Running;
  std::string Reason;              // Failed: the program's own words, or why it could not go on
  std::vector<std::string> Files;  // the files received (as named in the folder) or sent
  std::string PartFile;            // a partial file left by a receive that did not finish, renamed NAME.part
  std::vector<std::string> Notes;  // what the check of the download folder found amiss
  // What the line brought once the program no longer took it (after a cancel, or after it ended):
  // the terminal's again, the host's prompt among it. Its last 64 KiB.
  std::string Leftover;
};

inline constexpr std::chrono::milliseconds PumpInterval{100};

class ILineTransfer {
 public:
  virtual ~ILineTransfer() = default;
  // Bytes the line received while the transfer holds it; kept until the program takes them.
  virtual void FromLine(std::string_view bytes) = 0;
  // False while enough of the line's bytes wait for the program: read the line again later, so the
  // port holds them (and flow control, if any, tells the host to wait).
  virtual bool TakesLine() const = 0;
  // The bytes to send on the line next, and how many of them the line took.
  virtual std::string_view ToLine() const = 0;
  virtual void Sent(std::size_t count) = 0;
  // The descriptors to wait on, with the events wanted; Pump() when any is ready.
  virtual std::vector<pollfd> Watches() const = 0;
  virtual void Pump() = 0;
  virtual TTransferProgress Progress() const = 0;
  // The program's last messages, for a details box or a log.
  virtual std::string RecentMessages() const { return {}; }
  // Stops the transfer at both ends; Ended() follows once the program has gone and the cancel is
  // on the line.
  virtual void Cancel() = 0;
  virtual bool Ended() const = 0;
  virtual const TTransferOutcome& Outcome() const = 0;
};

}  // namespace tavlin

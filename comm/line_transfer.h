#pragma once
// A transfer that holds the line while the screen waits: lrzsz's programs or a file's bytes sent as
// they are (platform/posix/transfer/transfer_session.h, raw_send.h). The window's session drives it from its
// event loop and never waits on it: it hands over what the line received, writes what ToLine() holds and says
// how much the line took, watches the descriptors of Watches() and calls Pump() when one is ready, and at
// least every PumpInterval while the transfer runs.
#include <poll.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comm/file_transfer.h"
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

// The transfers of one line as the window sees them (TLineTransfers, platform/posix/transfer/, is
// the one the program makes): every byte the line receives passes FromLine, which gives back the
// terminal's part and may start a ZMODEM receive by itself; the commands start the others.
class ILineTransfers {
 public:
  virtual ~ILineTransfers() = default;
  // Bytes the line received. Returns what the terminal shows: all of them while no transfer holds
  // the line, the text before a ZMODEM start, none while a transfer runs (a raw send's excepted).
  virtual std::string FromLine(std::string_view bytes) = 0;
  virtual bool Send(TTransferProtocol protocol, const std::vector<std::string>& files,
                    std::string& failure) = 0;
  // xmodemName: the file to write for XMODEM, which carries no name; ZMODEM and YMODEM ignore it.
  virtual bool Receive(TTransferProtocol protocol, const std::string& xmodemName, std::string& failure) = 0;
  virtual bool RawSend(const std::string& file, std::string& failure) = 0;
  // The transfer holding the line, or nothing.
  virtual ILineTransfer* Current() = 0;
  // Why an automatic receive could not start (told once), empty when none failed.
  virtual std::string TakeStartFailure() = 0;
  // Once Current()->Ended(): its outcome; the transfer is let go of.
  virtual std::optional<TTransferOutcome> Finish() = 0;
  // Whether a ZMODEM start from the host starts a receive by itself, and where files land.
  virtual bool AutomaticReceive() const = 0;
  virtual void SetAutomaticReceive(bool on) = 0;
  virtual std::string DownloadFolder() const = 0;
};

}  // namespace tavlin

#pragma once
// One run of an lrzsz program (sz, sb, sx, rz, rb, rx) with the line for its standard input and
// output: the program on pipes, its messages (-vv) read for the progress, every descriptor
// non-blocking, so the window's thread only ever moves bytes that are ready. A receive runs in the
// download folder; when it ends, the folder is checked for what landed and a partial file is renamed
// NAME.part.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "comm/file_transfer.h"
#include "comm/line_transfer.h"
#include "comm/transfer_progress.h"
#include "platform/posix/child_process.h"

namespace tavlin {

using Clock = std::chrono::steady_clock;

class TTransferSession final : public ILineTransfer {
 public:
  TTransferSession() = default;
  ~TTransferSession() override;

  // Starts the program: for a receive in `folder` (the download folder, which must exist), for a
  // send with the request's files as they are named (relative ones from the current folder).
  // `firstBytes` are line bytes that belong to the transfer already (a ZMODEM start seen in the
  // host's text); they reach the program before anything given to FromLine. False, with the
  // reason, when the program cannot be started.
  bool Start(const TTransferRequest& request, const std::filesystem::path& folder,
             std::string_view firstBytes, std::string& failure);

  void FromLine(std::string_view bytes) override;
  bool TakesLine() const override;
  std::string_view ToLine() const override;
  void Sent(std::size_t count) override;
  std::vector<pollfd> Watches() const override;
  void Pump() override;
  TTransferProgress Progress() const override;
  std::string RecentMessages() const override { return Messages.Recent(); }
  void Cancel() override;
  bool Ended() const override;
  const TTransferOutcome& Outcome() const override { return Result; }

 private:
  struct TEntry {
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Modified{};
  };
  using TListing = std::map<std::string, TEntry>;
  static TListing List(const std::filesystem::path& folder);

  void ReadMessages();
  void ReadOutput();
  void WriteInput();
  void Finish(int status);
  void CheckFolder();
  void WatchForEnd(std::string_view bytes, bool fromHost);

  TTransferRequest Request;
  std::filesystem::path Folder;
  TListing Before;
  TChildProcess Child;
  std::string In, Out;  // to the program, to the line
  std::size_t OutSent = 0;
  bool OutputClosed = false, MessagesClosed = false, InputClosed = false;
  TTransferMessages Messages;
  std::vector<std::string> Started;  // the files in the order the messages named them
  Clock::time_point FileBegan{};
  uint32_t FilesSeen = 0;
  bool Cancelling = false, Stopped = false, Killed = false;
  Clock::time_point CancelAt{};
  bool Finished = false;
  TTransferOutcome Result;
  // ZMODEM's end: both ends send ZFIN, then the sender "OO". A host whose program resets its
  // terminal as it exits can flush the "OO" away, and rz would wait 30 s for it: once both ZFINs
  // have passed and the line is quiet, rz is given the "OO" itself.
  std::size_t HostFin = 0, OurFin = 0;  // how much of a ZFIN header each side has matched
  bool HostFinished = false, WeFinished = false, OverGiven = false;
  Clock::time_point LastFromLine{};
  // A receive cancelled by us (Cancel) or by the host (five CAN in ZMODEM): rz removes the file it
  // was cancelled in, and the partial file is to be kept as NAME.part.
  std::size_t HostCans = 0;
  bool HostCancelled = false;
  void KeepPart();
  std::string PartName, PartOf;
};

}  // namespace tavlin

#pragma once
// A file's bytes sent on the line exactly as they are (no line-end maps, no encoding), as fast as the
// line takes them, for a boot loader that reads a binary image on its console. What the line
// receives meanwhile stays the terminal's: the loader's own messages.
#include <chrono>
#include <string>

#include "comm/line_transfer.h"
#include "platform/posix/unique_fd.h"

namespace tavlin {

class TRawSend final : public ILineTransfer {
 public:
  // False, with the reason, when the file cannot be read or is no plain file.
  bool Start(const std::string& file, std::string& failure);

  void FromLine(std::string_view) override {}
  bool TakesLine() const override { return true; }
  std::string_view ToLine() const override;
  void Sent(std::size_t count) override;
  // A plain file is always ready to read: nothing to watch.
  std::vector<pollfd> Watches() const override { return {}; }
  void Pump() override;
  TTransferProgress Progress() const override;
  void Cancel() override;
  bool Ended() const override { return Result.State != TTransferState::Running; }
  const TTransferOutcome& Outcome() const override { return Result; }

 private:
  void Fill();
  TUniqueFd File;
  std::string Name;
  std::string Chunk;
  std::size_t ChunkSent = 0;
  uint64_t Done = 0, Total = 0;
  bool AtEnd = false;
  std::chrono::steady_clock::time_point Began{};
  TTransferOutcome Result;
};

}  // namespace tavlin

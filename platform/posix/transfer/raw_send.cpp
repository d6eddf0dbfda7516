/*
 * Reads a plain file in chunks and offers them unchanged as the bytes for the line. Start checks
 * the file and loads the first chunk; after that the caller takes ToLine, reports through Sent how
 * much went out, and Sent loads the next chunk once the current one is used up. Pump turns the end
 * of the file into the Done state.
 */
#include "platform/posix/transfer/raw_send.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace tavlin {

namespace {
constexpr std::size_t ChunkSize = 64 << 10;
}

bool TRawSend::Start(const std::string& file, std::string& failure) {
  // O_NONBLOCK lets a FIFO with no writer open at once, so the type check below can refuse it
  // instead of the open hanging.
  File.Reset(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat st;
  if (!File.Valid() || ::fstat(File.Get(), &st) != 0) {
    failure = "cannot read " + file + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    failure = "not a plain file: " + file;
    File.Reset();
    return false;
  }
  Name = std::filesystem::path(file).filename().string();
  Total = static_cast<uint64_t>(st.st_size);
  Began = std::chrono::steady_clock::now();
  Result = {};
  // A failed first read still returns true here; the failure is then found in Outcome().
  Fill();
  return true;
}

void TRawSend::Fill() {
  if (ChunkSent < Chunk.size() || AtEnd || Ended()) return;
  Chunk.resize(ChunkSize);
  ssize_t n;
  do n = ::read(File.Get(), Chunk.data(), Chunk.size());
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    Result.State = TTransferState::Failed;
    Result.Reason = "reading " + Name + ": " + std::strerror(errno);
    Chunk.clear();
    return;
  }
  Chunk.resize(static_cast<std::size_t>(n));
  ChunkSent = 0;
  // Only an empty read marks the end, so short reads are harmless: 100 KiB comes as 65536, 36864,
  // then 0 bytes.
  AtEnd = n == 0;
}

std::string_view TRawSend::ToLine() const {
  if (Ended()) return {};
  return std::string_view(Chunk).substr(ChunkSent);
}

void TRawSend::Sent(std::size_t count) {
  if (Ended()) return;
  // Keeps ChunkSent within the chunk, since substr in ToLine throws past its end.
  count = std::min(count, Chunk.size() - ChunkSent);
  ChunkSent += count;
  Done += count;
  Fill();
  Pump();
}

void TRawSend::Pump() {
  if (Ended()) return;
  Fill();
  // An empty file is at its end from Start on and becomes Done at the first Pump.
  if (AtEnd && ChunkSent == Chunk.size()) {
    Result.State = TTransferState::Done;
    Result.Files = {Name};
    File.Reset();
  }
}

TTransferProgress TRawSend::Progress() const {
  TTransferProgress progress;
  progress.File = Name;
  progress.Bytes = Done;
  progress.Total = Total;
  progress.FilesStarted = 1;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Began).count();
  if (seconds > 0) progress.Rate = static_cast<double>(Done) / seconds;
  return progress;
}

void TRawSend::Cancel() {
  if (Ended()) return;
  // Raw bytes have no protocol to tell: the rest is simply not sent.
  Result.State = TTransferState::Cancelled;
  Chunk.clear();
  ChunkSent = 0;
  File.Reset();
}

}  // namespace tavlin

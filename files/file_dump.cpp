#include "files/file_dump.h"

#include <algorithm>
#include <thread>

#include "files/file_names.h"

namespace tavlin {

namespace {
constexpr std::chrono::milliseconds PumpEvery{50};
constexpr std::chrono::milliseconds ProgressEvery{100};
}  // namespace

bool TFileDump::Open(const std::string& path) {
  File.reset();
  Reader.reset();
  // Only a regular file has lines to send: a FIFO would wait for a writer, a device such as
  // /dev/zero never ends.
  TFileToRead opened = OpenFileToRead(path);
  if (!opened.File) return false;
  File = std::move(opened.File);
  Size = opened.Size;
  Reader = std::make_unique<TDumpLineReader>(File.get());
  Pending.clear();
  LineStarted = false;
  return true;
}

TFileDump::TStep TFileDump::Step(ILineWriter& line) {
  if (!Reader) return TStep::Finished;
  if (Pending.empty()) {
    std::string line;
    if (!Reader->NextLine(line)) return TStep::Finished;
    // A NUL ends what is sent of the line; the line end on the wire is CR alone.
    Pending.assign(line.c_str());
    Pending.push_back('\r');
    LineStarted = false;
  }
  if (!line.IsOpen()) {
    Pending.clear();
    return TStep::Sent;
  }
  const auto [capacity, room] = line.Room();
  // A line that fits the queue goes in whole, once there is room for all of it.
  if (!LineStarted && room < Pending.size() && Pending.size() <= capacity) return TStep::Waiting;
  if (room == 0) return TStep::Waiting;
  const std::size_t accepted =
      line.Write(std::string_view(Pending).substr(0, std::min(room, Pending.size())));
  if (accepted > 0) {
    Pending.erase(0, accepted);
    LineStarted = true;
  }
  return Pending.empty() ? TStep::Sent : TStep::Waiting;
}

TDumpOutcome DumpFile(TFileDump& dump, IDialogHost& host, ILineWriter& line, const TDumpHooks& hooks,
                      const std::string& label) {
  using Clock = std::chrono::steady_clock;
  const auto now = [&hooks] { return hooks.Now ? hooks.Now() : Clock::now(); };
  const Clock::time_point start = now();
  Clock::time_point lastPump = start, lastProgress = start;
  std::unique_ptr<IProgress> progress;
  bool cancelling = false;
  for (;;) {
    if (hooks.StopRequested && hooks.StopRequested()) return TDumpOutcome::Stopped;
    cancelling = cancelling || (progress && progress->Cancelled());
    // Cancel ends the line being sent first, so no half line is left on the wire.
    if (cancelling && !dump.InLine()) return TDumpOutcome::Cancelled;
    const TFileDump::TStep step = dump.Step(line);
    if (step == TFileDump::TStep::Finished) return TDumpOutcome::Completed;
    const Clock::time_point t = now();
    if (!progress && t - start >= DumpProgressDelay) {
      progress = host.OpenProgress("File dump", label, dump.FileSize());
      lastProgress = t - ProgressEvery;
    }
    if (progress && t - lastProgress >= ProgressEvery) {
      progress->SetProgress(dump.BytesRead());
      lastProgress = t;
    }
    if (step == TFileDump::TStep::Waiting || t - lastPump >= PumpEvery) {
      // Until the progress box is open, a sleep while the line takes nothing ends in time for it.
      std::optional<std::chrono::milliseconds> longest;
      if (!progress)
        longest = std::max(std::chrono::milliseconds(1),
                           std::chrono::ceil<std::chrono::milliseconds>(start + DumpProgressDelay - t));
      if (hooks.Pump)
        hooks.Pump(longest);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      lastPump = now();
    }
  }
}

TDumpOutcome RunFileDump(IDialogHost& host, IMessageBox& box, ILineWriter& line, const TDumpHooks& hooks) {
  const TFileDialogRequest request{TFileDialogForm::Open, std::string(FileOpenCaption), "", "*.txt"};
  std::string path;
  if (!host.RunFileDialog(request, path)) return TDumpOutcome::NotStarted;
  path = WithDefaultExtension(path, ".txt");
  TFileDump dump;
  if (!dump.Open(path)) {
    box.MessageBox("File not Found!", "Message", MB_OK | MB_ICONEXCLAMATION);
    return TDumpOutcome::NotFound;
  }
  return DumpFile(dump, host, line, hooks, "Sending " + path);
}

}  // namespace tavlin

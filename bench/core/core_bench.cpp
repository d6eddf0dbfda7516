// ReceiveByte and ReceiveBytes throughput on two received streams, and DecodeHzLine on HZ screens.
// The same streams go to libvterm's screen layer in this binary, and the core's rate is compared.
// Then tavlin-replay, from the same folder, as a whole process on the scrolling text stream in a
// file (start, reading, ReceiveBytes, the screen printed), against libvterm's rate in here.
// Budgets: on the scrolling text stream the core, fed through ReceiveBytes, runs at least 20 times
// libvterm's rate; tavlin-replay as a whole process at least 50 times.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/core/bench_window.h"
#include "bench/core/streams.h"
#include "core/escape_interpreter.h"
#include "core/history_lines.h"
#include "core/hz_decoder.h"
#include "core/screen_lines.h"

namespace {

using namespace tavlin;
using bench::TBenchWindow;

constexpr double kBudgetRatio = 20.0;
constexpr double kReplayBudgetRatio = 50.0;
constexpr int kReplayRuns = 7;
constexpr size_t kVtermChunk = 1024;  // what one poll of the 1024-byte receive queue hands over

const std::string& ScrollingText() {
  static const std::string stream = bench::ScrollingTextStream();
  return stream;
}

const std::string& BbsHz() {
  static const std::string stream = bench::BbsHzStream();
  return stream;
}

// The core fed one ReceiveByte a byte, as by a poll that reads the queue a byte at a time.
void CoreReceive(benchmark::State& state, const std::string& (*stream)()) {
  const std::string& bytes = stream();
  TTermModes modes;
  TSilentBell bell;
  TScreenLines lines(bell, modes);
  TBenchWindow window(lines);
  TEscapeInterpreter term(lines, window, modes);
  for (auto _ : state) {
    for (char c : bytes) term.ReceiveByte(static_cast<Byte>(c));
    benchmark::DoNotOptimize(lines.CurRow);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["scrolls"] = static_cast<double>(window.Scrolls) / static_cast<double>(state.iterations());
}

// The core fed a poll's worth at a time through ReceiveBytes, in the chunks libvterm gets below;
// with a history, the lines that scroll off are kept in it as the terminal window keeps them.
void ReceiveInChunks(benchmark::State& state, const std::string& text, THistoryLines* history) {
  const auto* bytes = reinterpret_cast<const Byte*>(text.data());
  TTermModes modes;
  TSilentBell bell;
  TScreenLines lines(bell, modes);
  lines.SetHistory(history);
  TBenchWindow window(lines);
  TEscapeInterpreter term(lines, window, modes);
  for (auto _ : state) {
    for (size_t at = 0; at < text.size(); at += kVtermChunk)
      term.ReceiveBytes(bytes + at, std::min(kVtermChunk, text.size() - at));
    benchmark::DoNotOptimize(lines.CurRow);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["scrolls"] = static_cast<double>(window.Scrolls) / static_cast<double>(state.iterations());
}

void CoreReceiveBytes(benchmark::State& state, const std::string& (*stream)()) {
  ReceiveInChunks(state, stream(), nullptr);
}

// The same with the window's history of 10 000 lines: what a line that scrolls off costs beside
// the rest of the receive path.
void CoreReceiveBytesWithHistory(benchmark::State& state, const std::string& (*stream)()) {
  THistoryLines history;
  ReceiveInChunks(state, stream(), &history);
  state.counters["kept"] = static_cast<double>(history.Count());
}

void VtermReceive(benchmark::State& state, const std::string& (*stream)()) {
  const std::string& bytes = stream();
  VTerm* vt = vterm_new(ScreenRows, ScreenCols);
  vterm_set_utf8(vt, 0);  // 8-bit bytes, as the core takes them
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    for (size_t at = 0; at < bytes.size(); at += kVtermChunk)
      vterm_input_write(vt, bytes.data() + at, std::min(kVtermChunk, bytes.size() - at));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  vterm_free(vt);
}

BENCHMARK_CAPTURE(CoreReceive, scrolling_text, &ScrollingText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CoreReceiveBytes, scrolling_text, &ScrollingText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CoreReceiveBytesWithHistory, scrolling_text, &ScrollingText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VtermReceive, scrolling_text, &ScrollingText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CoreReceive, bbs_hz, &BbsHz)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CoreReceiveBytes, bbs_hz, &BbsHz)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CoreReceiveBytesWithHistory, bbs_hz, &BbsHz)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VtermReceive, bbs_hz, &BbsHz)->Unit(benchmark::kMillisecond);

// The painter's work per drawn line: copy the text, decode the copy.
void DecodeHzScreens(benchmark::State& state) {
  const auto lines = bench::HzScreens();
  size_t bytes = 0;
  for (const auto& line : lines) bytes += std::find(line.begin(), line.end(), Byte{0}) - line.begin();
  const THzDelimiters delimiters;
  for (auto _ : state) {
    for (const auto& line : lines) {
      std::array<Byte, LineBytes> copy = line;
      DecodeHzLine(copy.data(), delimiters, true);
      benchmark::DoNotOptimize(copy);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * lines.size()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["screens/s"] = benchmark::Counter(
      static_cast<double>(state.iterations() * lines.size()) / ScreenRows, benchmark::Counter::kIsRate);
}
BENCHMARK(DecodeHzScreens);

// Prints as usual and keeps each benchmark's byte rate for the comparison at the end.
class TRateReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // With repetitions the median stands for the benchmark; it comes after the single runs.
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      const auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) Rates[run.run_name.str()] = it->second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> Rates;
};

// The median wall time of tavlin-replay on the file, its output thrown away; none when it cannot run.
std::optional<double> ReplaySeconds(const std::string& replay, const std::string& file) {
  std::vector<double> times;
  for (int run = 0; run < kReplayRuns; ++run) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char* const args[] = {const_cast<char*>(replay.c_str()), const_cast<char*>(file.c_str()), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, replay.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (failed != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      return std::nullopt;
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TRateReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The budget holds for ReceiveBytes, the call for a receive queue read in one go. ReceiveByte is
  // shown beside it: a byte at a time, the window's ScrollToCursor after every byte costs about as
  // much as the byte itself.
  bool budgetMissed = false;
  std::printf("\n%-16s %-14s %12s %15s %8s\n", "stream", "core call", "core MiB/s", "libvterm MiB/s",
              "ratio");
  for (const char* stream : {"scrolling_text", "bbs_hz"}) {
    const auto vterm = reporter.Rates.find(std::string("VtermReceive/") + stream);
    if (vterm == reporter.Rates.end() || vterm->second <= 0) continue;
    for (const char* call : {"ReceiveByte", "ReceiveBytes"}) {
      const std::string name = std::string(call) == "ReceiveByte" ? "CoreReceive/" : "CoreReceiveBytes/";
      const auto core = reporter.Rates.find(name + stream);
      if (core == reporter.Rates.end()) continue;
      const double ratio = core->second / vterm->second;
      std::printf("%-16s %-14s %12.1f %15.1f %7.1fx\n", stream, call, core->second / (1 << 20),
                  vterm->second / (1 << 20), ratio);
      if (std::string(stream) == "scrolling_text" && std::string(call) == "ReceiveBytes") {
        const bool met = ratio >= kBudgetRatio;
        std::printf("budget: ReceiveBytes >= %.0fx libvterm on scrolling_text: %s\n", kBudgetRatio,
                    met ? "met" : "MISSED");
        budgetMissed = !met;
      }
    }
  }

  // tavlin-replay as a user runs it, on the stream in a file.
  const auto vterm = reporter.Rates.find("VtermReceive/scrolling_text");
  if (vterm != reporter.Rates.end() && vterm->second > 0) {
    const std::filesystem::path bin = std::filesystem::canonical("/proc/self/exe").parent_path();
    char dir[] = "/tmp/bench-core-XXXXXX";
    std::optional<double> seconds;
    if (mkdtemp(dir)) {
      const std::string file = std::string(dir) + "/scrolling.txt";
      std::ofstream(file, std::ios::binary) << ScrollingText();
      seconds = ReplaySeconds((bin / "tavlin-replay").string(), file);
      std::filesystem::remove_all(dir);
    }
    if (!seconds) {
      std::printf("tavlin-replay: could not be run from %s\n", bin.c_str());
      budgetMissed = true;
    } else {
      const double rate = static_cast<double>(ScrollingText().size()) / *seconds;
      const double ratio = rate / vterm->second;
      std::printf(
          "\ntavlin-replay, whole process, %zu bytes of scrolling text: %.1f ms (median of %d), "
          "%.1f MiB/s, %.1fx libvterm\n",
          ScrollingText().size(), *seconds * 1000, kReplayRuns, rate / (1 << 20), ratio);
      const bool met = ratio >= kReplayBudgetRatio;
      std::printf("budget: tavlin-replay >= %.0fx libvterm on scrolling_text: %s\n", kReplayBudgetRatio,
                  met ? "met" : "MISSED");
      budgetMissed = budgetMissed || !met;
    }
  }
  return budgetMissed ? 1 : 0;
}

// tavlin beside other terminals on one Xvfb server, draining two 10 MiB streams from a pty, each
// from its first byte until its last is on the screen: scrolling ASCII text (the core benchmark's
// stream (a)) and the same with HZ runs in it (stream (c)). Beside them the pty itself, read by a
// process that throws the bytes away: the floor every terminal stands on. The end of a stream
// clears the screen and shows an inverse bar at the top; the clock stops when the bar is seen in
// the server's pixels. Then tavlin's idle CPU over 10 s with a port open.
//
// Then the cases of terminal_bench_interactive.cpp: latency of a key and of a lone host byte, the
// CPU at 11.5 KB/s, and the memory at start, tavlin beside rxvt-unicode and xterm; tavlin's memory
// with the History window of a million lines open.
//
//   bench-terminals [--case floods|latency|paced|history]... [--bytes N] [--runs R] [--idle-seconds S]
//                   [--stream ascii|hz] [--only pty|tavlin|mlterm|urxvt|xterm]... [--samples N]
//                   [--paced-seconds S] [--history-lines N] [--tavlin-dir DIR]
// --tavlin-dir runs the tavlin in DIR (default: the one beside the benchmark).
// ASCII goes to tavlin, rxvt-unicode and xterm; HZ to tavlin and mlterm -E HZ (the one peer that
// draws HZ). Every contender runs R times (default 3), in turns; the median time counts.
// Budgets: tavlin drains each stream in at most 1.15 times the pty's time; on ASCII it is no slower
// than rxvt-unicode, on HZ at least 5 times faster than mlterm; idle CPU under 1 %. The ratios are
// the medians of the ratios turn by turn, the times printed the medians of each contender's runs.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <termios.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/app/terminal_bench_interactive.h"
#include "bench/app/terminal_bench_support.h"
#include "bench/core/streams.h"

namespace {

using namespace tavlin::bench;

std::optional<double> RunTavlin(TServer& x, const std::string& bin, const std::string& stream,
                                double idleSeconds, std::optional<double>& idleCpu,
                                std::pair<long, long>& memoryAfter) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return std::nullopt;
  char name[256];
  ttyname_r(slave, name, sizeof name);
  close(slave);
  const fs::path dir = fs::temp_directory_path() / ("bench-tavlin-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const pid_t pid = Spawn({bin + "/tavlin", "--device", std::string("COM1=") + name}, dir.string());
  // The modem initial sequence tells that the port is open.
  std::string got;
  const double until = Now() + 20;
  while (got.find("ATZ\r") == std::string::npos && Now() < until) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
      char buf[256];
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
  }
  std::optional<double> seconds;
  if (got.find("ATZ\r") != std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the window is up
    const double cpu0 = CpuSeconds(pid);
    const double t0 = Now();
    size_t sent = 0;
    while (sent < stream.size()) {
      const ssize_t n = write(master, stream.data() + sent, std::min<size_t>(stream.size() - sent, 65536));
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    if (auto t1 = x.WaitForMarker(120))
      seconds = *t1 - t0;
    else
      std::fprintf(stderr, "tavlin: the end of the stream never showed (%zu of %zu bytes sent)\n", sent,
                   stream.size());
    if (getenv("BENCH_VERBOSE"))
      std::printf("tavlin used %.3f s of CPU for the stream\n", CpuSeconds(pid) - cpu0);
    memoryAfter = {StatusKiB(pid, "RssAnon"), StatusKiB(pid, "VmRSS")};
    if (idleSeconds > 0) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const double c0 = CpuSeconds(pid), w0 = Now();
      std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
      idleCpu = (CpuSeconds(pid) - c0) / (Now() - w0) * 100.0;
    }
  } else
    std::fprintf(stderr, "tavlin: the port never opened\n");
  Stop(pid);
  close(master);
  fs::remove_all(dir);
  return seconds;
}

std::optional<double> RunCat(TServer& x, const std::string& program, const std::string& stream,
                             const std::vector<std::string>& options = {}) {
  const fs::path dir = fs::temp_directory_path() / ("bench-" + program + "-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "stream.txt", stamp = dir / "start";
  std::ofstream(file, std::ios::binary) << stream;
  const std::string script = "date +%s.%N > " + stamp.string() + ".tmp && mv " + stamp.string() + ".tmp " +
                             stamp.string() + " && cat " + file.string() + " && sleep 600";
  std::vector<std::string> argv = {program, "-geometry", "80x30+0+0", "-fg", "black", "-bg", "white"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"-e", "sh", "-c", script});
  const pid_t pid = Spawn(argv);
  std::optional<double> seconds;
  const double until = Now() + 20;
  while (!fs::exists(stamp) && Now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (fs::exists(stamp)) {
    double startWall = 0;
    std::ifstream(stamp) >> startWall;
    // The stamp is wall-clock time; carry it over to the monotonic clock.
    const double t0 = Now() - (WallNow() - startWall);
    if (auto t1 = x.WaitForMarker(300)) seconds = *t1 - t0;
    if (getenv("BENCH_SNAPSHOT")) std::system(("import -window root /tmp/bench-" + program + ".png").c_str());
  }
  Stop(pid);
  fs::remove_all(dir);
  return seconds;
}

struct TContender {
  std::string Name;  // as printed
  std::string Key;   // for --only
  std::vector<double> Times;
  std::vector<std::optional<double>> ByRun;  // the same, by turn (none: the run failed)
  std::optional<double> Median() const {
    if (Times.empty()) return std::nullopt;
    std::vector<double> sorted = Times;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
  }
};

struct TStreamRun {
  std::string Name;
  std::string Bytes;
  std::vector<TContender> Contenders;
  std::vector<std::pair<long, long>> TavlinMemory;  // KiB after the stream, anonymous and resident
  const TContender* Find(const std::string& key) const {
    for (const auto& c : Contenders)
      if (c.Key == key) return &c;
    return nullptr;
  }
  // The median of a's time over b's, turn by turn: the two ran one after the other, so a machine
  // that grows busier or quieter during the call moves both.
  std::optional<double> Ratio(const std::string& a, const std::string& b) const {
    const TContender* x = Find(a);
    const TContender* y = Find(b);
    if (!x || !y) return std::nullopt;
    std::vector<double> ratios;
    for (size_t i = 0; i < x->ByRun.size() && i < y->ByRun.size(); ++i)
      if (x->ByRun[i] && y->ByRun[i] && *y->ByRun[i] > 0) ratios.push_back(*x->ByRun[i] / *y->ByRun[i]);
    if (ratios.empty()) return std::nullopt;
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
  }
};

}  // namespace

int main(int argc, char** argv) {
  size_t bytes = tavlin::bench::kScrollingTextBytes;
  int runs = 3;
  double idleSeconds = 10;
  std::set<std::string> only;
  std::string streamChoice;
  std::set<std::string> cases;
  tavlin::bench::TInteractiveOptions interactive;
  std::string tavlinDir;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--bytes" && i + 1 < argc)
      bytes = std::stoul(argv[++i]);
    else if (a == "--runs" && i + 1 < argc)
      runs = std::max(1, std::stoi(argv[++i]));
    else if (a == "--idle-seconds" && i + 1 < argc)
      idleSeconds = std::stod(argv[++i]);
    else if (a == "--only" && i + 1 < argc)
      only.insert(argv[++i]);
    else if (a == "--stream" && i + 1 < argc)
      streamChoice = argv[++i];
    else if (a == "--case" && i + 1 < argc)
      cases.insert(argv[++i]);
    else if (a == "--samples" && i + 1 < argc)
      interactive.Samples = std::max(1, std::stoi(argv[++i]));
    else if (a == "--paced-seconds" && i + 1 < argc)
      interactive.PacedSeconds = std::stod(argv[++i]);
    else if (a == "--history-lines" && i + 1 < argc)
      interactive.HistoryLines = std::max(1, std::stoi(argv[++i]));
    else if (a == "--tavlin-dir" && i + 1 < argc)
      tavlinDir = argv[++i];
    else {
      std::fprintf(stderr,
                   "usage: bench-terminals [--case floods|latency|paced|history]... [--bytes N] [--runs R]\n"
                   "                       [--idle-seconds S] [--stream ascii|hz]\n"
                   "                       [--only pty|tavlin|mlterm|urxvt|xterm]... [--samples N]\n"
                   "                       [--paced-seconds S] [--history-lines N] [--tavlin-dir DIR]\n");
      return 2;
    }
  }
  const auto wanted = [&](const char* c) { return cases.empty() || cases.count(c) > 0; };
  // Absolute: tavlin is started in a folder of its own.
  tavlinDir = tavlinDir.empty() ? fs::canonical("/proc/self/exe").parent_path().string()
                                : fs::absolute(tavlinDir).string();
  interactive.Bin = tavlinDir;
  interactive.Latency = wanted("latency");
  interactive.Paced = wanted("paced");
  interactive.History = wanted("history");
  const auto contends = [&](const char* key) { return only.empty() || only.count(key) > 0; };
  interactive.Tavlin = contends("tavlin");
  interactive.Urxvt = contends("urxvt");
  interactive.Xterm = contends("xterm");
  std::vector<TStreamRun> streams;
  if (wanted("floods") && (streamChoice.empty() || streamChoice == "ascii"))
    streams.push_back({"ascii",
                       tavlin::bench::ScrollingTextStream(bytes) + EndMarker,
                       {{"pty", "pty", {}, {}},
                        {"tavlin", "tavlin", {}, {}},
                        {"rxvt-unicode", "urxvt", {}, {}},
                        {"xterm", "xterm", {}, {}}},
                       {}});
  if (wanted("floods") && (streamChoice.empty() || streamChoice == "hz"))
    streams.push_back(
        {"hz",
         tavlin::bench::ScrollingHzStream(bytes) + EndMarker,
         {{"pty", "pty", {}, {}}, {"tavlin", "tavlin", {}, {}}, {"mlterm -E HZ", "mlterm", {}, {}}},
         {}});
  for (auto& st : streams)
    std::erase_if(st.Contenders, [&](const TContender& c) { return !only.empty() && !only.count(c.Key); });

  TServer x;
  if (!x.Start()) {
    std::fprintf(stderr, "bench-terminals: no Xvfb server\n");
    return 1;
  }
  std::printf("on Xvfb %s, %d run(s) each, in turns\n", x.Name.c_str(), runs);
  std::optional<double> idle;
  bool tavlinRan = false;
  for (int run = 0; run < runs; ++run) {
    for (auto& st : streams) {
      for (auto& c : st.Contenders) {
        std::optional<double> t;
        if (c.Key == "pty") {
          t = RunPty(st.Bytes);
        } else if (c.Key == "tavlin") {
          // The idle CPU is measured once, after the last run of the last stream.
          const bool measureIdle = run == runs - 1 && &st == &streams.back();
          std::optional<double> noIdle;
          std::pair<long, long> memory{-1, -1};
          t = RunTavlin(x, tavlinDir, st.Bytes, measureIdle ? idleSeconds : 0, measureIdle ? idle : noIdle,
                        memory);
          if (memory.first >= 0) st.TavlinMemory.push_back(memory);
          tavlinRan = true;
        } else if (c.Key == "mlterm") {
          t = RunCat(x, "mlterm", st.Bytes, {"-E", "HZ"});
        } else {
          t = RunCat(x, c.Key, st.Bytes);
        }
        c.ByRun.push_back(t);
        if (t)
          c.Times.push_back(*t);
        else
          std::fprintf(stderr, "%s on %s: failed\n", c.Name.c_str(), st.Name.c_str());
      }
    }
  }

  bool ok = true;
  auto budget = [&](const char* what, bool met) {
    std::printf("budget: %s: %s\n", what, met ? "met" : "MISSED");
    ok = ok && met;
  };
  for (const auto& st : streams) {
    std::printf("\nstream %s: %zu bytes\n", st.Name.c_str(), st.Bytes.size());
    for (const auto& c : st.Contenders) {
      const auto median = c.Median();
      if (!median) {
        std::printf("  %-14s failed\n", c.Name.c_str());
        continue;
      }
      std::printf("  %-14s %8.3f s  %8.2f MiB/s", c.Name.c_str(), *median,
                  static_cast<double>(st.Bytes.size()) / (1 << 20) / *median);
      if (c.Key != "pty")
        if (const auto r = st.Ratio(c.Key, "pty")) std::printf("  %6.2f x the pty's time", *r);
      std::printf("   runs:");
      for (double t : c.Times) std::printf(" %.3f", t);
      std::printf("\n");
    }
    for (const auto& [anon, rss] : st.TavlinMemory)
      std::printf("  tavlin's memory after the stream: %.1f MiB anonymous, %.1f MiB resident\n",
                  anon / 1024.0, rss / 1024.0);
    // Budgets on the ratios turn by turn.
    if (const auto r = st.Ratio("tavlin", "pty"))
      budget(("tavlin on " + st.Name + " within 1.15 x the pty's time").c_str(), *r <= 1.15);
    if (st.Name == "ascii")
      if (const auto r = st.Ratio("urxvt", "tavlin")) {
        std::printf("  rxvt-unicode takes %.1f x tavlin's time\n", *r);
        budget("tavlin on ascii no slower than rxvt-unicode", *r >= 1);
      }
    if (st.Name == "hz")
      for (const auto& [anon, rss] : st.TavlinMemory)
        budget("tavlin's anonymous memory after hz at most 14 MiB", anon <= 14 * 1024);
    if (st.Name == "hz")
      if (const auto r = st.Ratio("mlterm", "tavlin")) {
        std::printf("  mlterm -E HZ takes %.1f x tavlin's time\n", *r);
        budget("tavlin on hz at least 5 x faster than mlterm", *r >= 5);
      }
  }
  if (idle) {
    std::printf("\ntavlin idle CPU over %.0f s with a port open: %.3f %%\n", idleSeconds, *idle);
    budget("tavlin idle CPU under 1 %", *idle < 1.0);
  } else if (tavlinRan && idleSeconds > 0) {
    ok = false;
  }
  if (interactive.Latency || interactive.Paced || interactive.History)
    ok = tavlin::bench::RunInteractiveCases(x, interactive) && ok;
  std::printf("budgets: %s\n", ok ? "met" : "NOT met");
  return ok ? 0 : 1;
}

// tavlin's ANSI emulation in the real window on one Xvfb server, beside the pty alone and
// rxvt-unicode: 10 MiB streams drained from a pty, each from its first byte until its last is on
// the screen (the end clears the screen and shows an inverse bar at the top, seen in the server's
// pixels, as bench-terminals does):
//   ascii    scrolling ASCII text (bench-core's stream (a))
//   colour   the same lines with an SGR before every eighth character (bench-core's colour text)
//   gbk      bench-core's HZ stream of Chinese text (about half the bytes) in GBK
//   utf-8    the same text in UTF-8
// rxvt-unicode reads ascii, colour and utf-8 in a UTF-8 locale, and gbk through luit -encoding GBK
// when luit is there.
//
//   bench-ansi-terminals [--bytes N] [--runs R] [--stream ascii|colour|gbk|utf-8]... [--only
//   pty|tavlin|urxvt]...
//
// Every contender runs R times (default 3), in turns; the times printed are medians, the ratios the
// medians of the ratios turn by turn. Budgets (issue figures): ascii within 2 x and colour within
// 3 x the pty's time, both at least 2 x faster than rxvt-unicode; gbk and utf-8 within 2 x the pty's.
#include <poll.h>
#include <pty.h>
#include <termios.h>

#include <set>

#include "bench/app/terminal_bench_support.h"
#include "bench/core/streams.h"
#include "core/host_encoding.h"

namespace {

using namespace tavlin::bench;

// The HZ stream's text in another encoding, cut at a line's end near the size.
std::string ChineseStream(tavlin::THostEncoding encoding, size_t bytes) {
  auto decoder = tavlin::MakeHostDecoder(tavlin::THostEncoding::Hz);
  std::u32string text;
  decoder->Decode(ScrollingHzStream(2 * bytes), text);
  decoder->Finish(text);
  std::string out;
  tavlin::MakeHostEncoder(encoding)->Encode(text, out);
  const size_t end = out.rfind("\r\n", bytes);
  out.resize(end == std::string::npos ? bytes : end + 2);
  return out;
}

// Reads what comes back from tavlin until the marker is in it, or the time is up.
bool ReadUntil(int fd, const std::string& marker, double seconds) {
  std::string got;
  const double until = Now() + seconds;
  while (got.find(marker) == std::string::npos && Now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
      char buf[256];
      const ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
  }
  return got.find(marker) != std::string::npos;
}

std::optional<double> RunTavlin(TServer& x, const std::string& bin, const std::string& stream,
                                const std::string& encoding) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return std::nullopt;
  char name[256];
  ttyname_r(slave, name, sizeof name);
  close(slave);
  const fs::path dir = fs::temp_directory_path() / ("bench-ansi-tavlin-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const pid_t pid = Spawn({bin + "/tavlin", "--device", std::string("COM1=") + name, "--emulation", "ansi",
                           "--encoding", encoding},
                          dir.string());
  std::optional<double> seconds;
  if (ReadUntil(master, "ATZ\r", 20)) {  // the modem initial sequence: the port is open
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the window is up
    const double t0 = Now();
    const size_t sent = WriteAll(master, stream);
    if (auto t1 = x.WaitForMarker(120))
      seconds = *t1 - t0;
    else
      std::fprintf(stderr, "tavlin: the end of the stream never showed (%zu of %zu bytes sent)\n", sent,
                   stream.size());
  } else {
    std::fprintf(stderr, "tavlin: the port never opened\n");
  }
  Stop(pid);
  close(master);
  fs::remove_all(dir);
  return seconds;
}

// rxvt-unicode at 80 x 24 in a UTF-8 locale showing the stream with cat (through luit for GBK).
std::optional<double> RunUrxvt(TServer& x, const std::string& stream, const std::string& encoding) {
  const fs::path dir = fs::temp_directory_path() / ("bench-ansi-urxvt-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "stream.txt", stamp = dir / "start";
  std::ofstream(file, std::ios::binary) << stream;
  const std::string cat = encoding == "gbk" ? "luit -encoding GBK -- cat " : "cat ";
  const std::string script = "date +%s.%N > " + stamp.string() + ".tmp && mv " + stamp.string() + ".tmp " +
                             stamp.string() + " && " + cat + file.string() + " && sleep 600";
  setenv("LC_ALL", "C.UTF-8", 1);
  const pid_t pid =
      Spawn({"urxvt", "-geometry", "80x24+0+0", "-fg", "black", "-bg", "white", "-e", "sh", "-c", script});
  unsetenv("LC_ALL");
  std::optional<double> seconds;
  const double until = Now() + 20;
  while (!fs::exists(stamp) && Now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (fs::exists(stamp)) {
    double startWall = 0;
    std::ifstream(stamp) >> startWall;
    const double t0 = Now() - (WallNow() - startWall);  // the stamp is wall-clock time
    if (auto t1 = x.WaitForMarker(300)) seconds = *t1 - t0;
  }
  Stop(pid);
  fs::remove_all(dir);
  return seconds;
}

struct TContender {
  std::string Key;
  std::vector<std::optional<double>> ByRun;
  std::optional<double> Median() const {
    std::vector<double> t;
    for (const auto& r : ByRun)
      if (r) t.push_back(*r);
    if (t.empty()) return std::nullopt;
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
  }
};

struct TStream {
  std::string Name, Encoding, Bytes;
  std::vector<TContender> Contenders;
  TContender* Find(const std::string& key) {
    for (auto& c : Contenders)
      if (c.Key == key) return &c;
    return nullptr;
  }
  // The median of a's time over b's, turn by turn.
  std::optional<double> Ratio(const std::string& a, const std::string& b) {
    TContender *x = Find(a), *y = Find(b);
    if (!x || !y) return std::nullopt;
    std::vector<double> r;
    for (size_t i = 0; i < x->ByRun.size() && i < y->ByRun.size(); ++i)
      if (x->ByRun[i] && y->ByRun[i] && *y->ByRun[i] > 0) r.push_back(*x->ByRun[i] / *y->ByRun[i]);
    if (r.empty()) return std::nullopt;
    std::sort(r.begin(), r.end());
    return r[r.size() / 2];
  }
};

}  // namespace

int main(int argc, char** argv) {
  size_t bytes = kScrollingTextBytes;
  int runs = 3;
  std::set<std::string> streamsWanted, only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--bytes" && i + 1 < argc)
      bytes = std::stoul(argv[++i]);
    else if (a == "--runs" && i + 1 < argc)
      runs = std::max(1, std::stoi(argv[++i]));
    else if (a == "--stream" && i + 1 < argc)
      streamsWanted.insert(argv[++i]);
    else if (a == "--only" && i + 1 < argc)
      only.insert(argv[++i]);
    else {
      std::fprintf(stderr,
                   "usage: bench-ansi-terminals [--bytes N] [--runs R] [--stream ascii|colour|gbk|utf-8]...\n"
                   "                            [--only pty|tavlin|urxvt]...\n");
      return 2;
    }
  }
  const std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
  const bool luit = std::system("command -v luit >/dev/null 2>&1") == 0;
  std::vector<TStream> streams;
  const auto add = [&](const std::string& name, const std::string& encoding, std::string data, bool urxvt) {
    if (!streamsWanted.empty() && !streamsWanted.count(name)) return;
    TStream s{name, encoding, std::move(data) + EndMarker, {{"pty", {}}, {"tavlin", {}}}};
    if (urxvt) s.Contenders.push_back({"urxvt", {}});
    std::erase_if(s.Contenders, [&](const TContender& c) { return !only.empty() && !only.count(c.Key); });
    streams.push_back(std::move(s));
  };
  add("ascii", "utf-8", ScrollingTextStream(bytes), true);
  add("colour", "utf-8", ColourTextStream(bytes), true);
  add("gbk", "gbk", ChineseStream(tavlin::THostEncoding::Gbk, bytes), luit);
  add("utf-8", "utf-8", ChineseStream(tavlin::THostEncoding::Utf8, bytes), true);

  TServer x;
  if (!x.Start()) {
    std::fprintf(stderr, "bench-ansi-terminals: no Xvfb server\n");
    return 1;
  }
  std::printf("on Xvfb %s, %d run(s) each, in turns; tavlin in the ANSI emulation at 80 x 24\n",
              x.Name.c_str(), runs);
  for (int run = 0; run < runs; ++run)
    for (auto& st : streams)
      for (auto& c : st.Contenders) {
        std::optional<double> t;
        if (c.Key == "pty")
          t = RunPty(st.Bytes);
        else if (c.Key == "tavlin")
          t = RunTavlin(x, bin, st.Bytes, st.Encoding);
        else
          t = RunUrxvt(x, st.Bytes, st.Encoding);
        if (!t) std::fprintf(stderr, "%s on %s: failed\n", c.Key.c_str(), st.Name.c_str());
        c.ByRun.push_back(t);
      }

  bool ok = true;
  const auto budget = [&](const std::string& what, bool met) {
    std::printf("budget: %s: %s\n", what.c_str(), met ? "met" : "MISSED");
    ok = ok && met;
  };
  for (auto& st : streams) {
    std::printf("\nstream %s (%s): %zu bytes\n", st.Name.c_str(), st.Encoding.c_str(), st.Bytes.size());
    for (auto& c : st.Contenders) {
      const auto median = c.Median();
      if (!median) {
        std::printf("  %-8s failed\n", c.Key.c_str());
        continue;
      }
      std::printf("  %-8s %8.3f s  %8.2f MiB/s", c.Key.c_str(), *median,
                  static_cast<double>(st.Bytes.size()) / (1 << 20) / *median);
      if (c.Key != "pty")
        if (const auto r = st.Ratio(c.Key, "pty")) std::printf("  %6.2f x the pty's time", *r);
      std::printf("\n");
    }
    const double limit = st.Name == "colour" ? 3 : 2;
    if (const auto r = st.Ratio("tavlin", "pty"))
      budget(
          "tavlin on " + st.Name + " within " + std::to_string(static_cast<int>(limit)) + " x the pty's time",
          *r <= limit);
    if (const auto r = st.Ratio("urxvt", "tavlin")) {
      std::printf("  rxvt-unicode takes %.2f x tavlin's time\n", *r);
      if (st.Name == "ascii" || st.Name == "colour")
        budget("tavlin on " + st.Name + " at least 2 x faster than rxvt-unicode", *r >= 2);
    }
  }
  std::printf("budgets: %s\n", ok ? "met" : "NOT met");
  return ok ? 0 : 1;
}

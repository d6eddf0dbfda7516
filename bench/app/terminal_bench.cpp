// tavlin against Debian's xterm and rxvt-unicode on one Xvfb server: 10 MiB of scrolling text
// (the core benchmark's stream (a)), from its first byte until its last is on the screen; and
// tavlin's idle CPU over 10 s with a port open. The end of the stream clears the screen and shows
// an inverse bar at the top; the clock stops when the bar is seen in the server's pixels.
//
//   bench-terminals [--bytes N] [--runs R] [--idle-seconds S] [--only tavlin|xterm|urxvt]
// Each terminal runs R times (default 3), in turns; the median time counts.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/core/streams.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const std::string EndMarker = "\x1b[2J\x1b[H\x1b[7m" + std::string(60, ' ') + "\x1b[m\r\n";

double Now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }
double WallNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir = {}) {
  pid_t pid = fork();
  if (pid == 0) {
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

struct TServer {
  pid_t Pid = -1;
  std::string Name;
  Display* Dpy = nullptr;

  bool Start() {
    for (int n = 150 + getpid() % 50; n < 260; ++n) {
      if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) continue;
      Name = ":" + std::to_string(n);
      Pid = Spawn({"Xvfb", Name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
      for (int i = 0; i < 100 && !Dpy; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Dpy = XOpenDisplay(Name.c_str());
      }
      if (Dpy) break;
      Stop(Pid);
    }
    if (!Dpy) return false;
    setenv("DISPLAY", Name.c_str(), 1);
    // A white desktop: the only dark bar on it is the end marker.
    Window root = DefaultRootWindow(Dpy);
    XSetWindowBackground(Dpy, root, WhitePixel(Dpy, DefaultScreen(Dpy)));
    XClearWindow(Dpy, root);
    XFlush(Dpy);
    return true;
  }
  ~TServer() {
    if (Dpy) XCloseDisplay(Dpy);
    Stop(Pid);
  }

  // The inverse bar: dark runs at least 300 pixels wide on 8 rows one after another near the top of
  // the desktop (a window's border is a dark line, but one pixel high).
  bool MarkerVisible() {
    XImage* img = XGetImage(Dpy, DefaultRootWindow(Dpy), 0, 0, 900, 200, AllPlanes, ZPixmap);
    if (!img) return false;
    int rows = 0;
    bool found = false;
    for (int y = 0; y < img->height && !found; ++y) {
      int run = 0, longest = 0;
      for (int x = 0; x < img->width; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        const int sum = static_cast<int>(((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255));
        run = sum < 120 ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      rows = longest >= 300 ? rows + 1 : 0;
      found = rows >= 8;
    }
    XDestroyImage(img);
    return found;
  }
  std::optional<double> WaitForMarker(double timeout) {
    const double until = Now() + timeout;
    while (Now() < until) {
      if (MarkerVisible()) return Now();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return std::nullopt;
  }
};

double CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), {});
  const auto close = all.rfind(')');
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct TResult {
  std::string Name;
  std::optional<double> Seconds;
};

std::optional<double> RunTavlin(TServer& x, const std::string& bin, const std::string& stream, double idleSeconds,
                                std::optional<double>& idleCpu) {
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
    if (auto t1 = x.WaitForMarker(120)) seconds = *t1 - t0;
    else std::fprintf(stderr, "tavlin: the end of the stream never showed (%zu of %zu bytes sent)\n", sent, stream.size());
    if (getenv("BENCH_VERBOSE")) std::printf("tavlin used %.3f s of CPU for the stream\n", CpuSeconds(pid) - cpu0);
    if (idleSeconds > 0) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const double c0 = CpuSeconds(pid), w0 = Now();
      std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
      idleCpu = (CpuSeconds(pid) - c0) / (Now() - w0) * 100.0;
    }
  }
  else std::fprintf(stderr, "tavlin: the port never opened\n");
  Stop(pid);
  close(master);
  fs::remove_all(dir);
  return seconds;
}

std::optional<double> RunCat(TServer& x, const std::string& program, const std::string& stream) {
  const fs::path dir = fs::temp_directory_path() / ("bench-" + program + "-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "stream.txt", stamp = dir / "start";
  std::ofstream(file, std::ios::binary) << stream;
  const std::string script = "date +%s.%N > " + stamp.string() + ".tmp && mv " + stamp.string() + ".tmp " +
                             stamp.string() + " && cat " + file.string() + " && sleep 600";
  const pid_t pid = Spawn({program, "-geometry", "80x30+0+0", "-fg", "black", "-bg", "white", "-e", "sh", "-c", script});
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

}  // namespace

int main(int argc, char** argv) {
  size_t bytes = tavlin::bench::kScrollingTextBytes;
  int runs = 3;
  double idleSeconds = 10;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--bytes" && i + 1 < argc) bytes = std::stoul(argv[++i]);
    else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::stoi(argv[++i]));
    else if (a == "--idle-seconds" && i + 1 < argc) idleSeconds = std::stod(argv[++i]);
    else if (a == "--only" && i + 1 < argc) only = argv[++i];
    else {
      std::fprintf(stderr, "usage: bench-terminals [--bytes N] [--runs R] [--idle-seconds S] [--only tavlin|xterm|urxvt]\n");
      return 2;
    }
  }
  const std::string bin = fs::canonical("/proc/self/exe").parent_path().string();
  const std::string stream = tavlin::bench::ScrollingTextStream(bytes) + EndMarker;

  TServer x;
  if (!x.Start()) {
    std::fprintf(stderr, "bench-terminals: no Xvfb server\n");
    return 1;
  }
  std::printf("stream: %zu bytes of scrolling text, on Xvfb %s\n", stream.size(), x.Name.c_str());
  std::vector<TResult> results = {{"tavlin", {}}, {"rxvt-unicode", {}}, {"xterm", {}}};
  std::vector<std::vector<double>> times(results.size());
  std::optional<double> idle;
  for (int run = 0; run < runs; ++run) {
    const bool last = run == runs - 1;
    std::optional<double> noIdle;
    if (only.empty() || only == "tavlin")
      if (auto t = RunTavlin(x, bin, stream, last ? idleSeconds : 0, last ? idle : noIdle)) times[0].push_back(*t);
    if (only.empty() || only == "urxvt")
      if (auto t = RunCat(x, "urxvt", stream)) times[1].push_back(*t);
    if (only.empty() || only == "xterm")
      if (auto t = RunCat(x, "xterm", stream)) times[2].push_back(*t);
  }
  for (size_t i = 0; i < results.size(); ++i) {
    if (times[i].empty()) continue;
    std::sort(times[i].begin(), times[i].end());
    results[i].Seconds = times[i][times[i].size() / 2];
    std::printf("%-14s runs:", results[i].Name.c_str());
    for (double t : times[i]) std::printf(" %.3f", t);
    std::printf(" s\n");
  }
  if (!only.empty()) {
    const std::string keep = only == "tavlin" ? "tavlin" : only == "urxvt" ? "rxvt-unicode" : "xterm";
    std::erase_if(results, [&](const TResult& r) { return r.Name != keep; });
  }

  std::optional<double> urxvt;
  for (const auto& r : results)
    if (r.Name == "rxvt-unicode") urxvt = r.Seconds;
  for (const auto& r : results) {
    if (!r.Seconds) {
      std::printf("%-14s failed\n", r.Name.c_str());
      continue;
    }
    std::printf("%-14s %8.3f s  %8.2f MiB/s", r.Name.c_str(), *r.Seconds,
                static_cast<double>(stream.size()) / (1 << 20) / *r.Seconds);
    if (urxvt) std::printf("  %5.2f x rxvt-unicode's time", *r.Seconds / *urxvt);
    std::printf("\n");
  }
  if (idle) std::printf("tavlin idle CPU over %.0f s with a port open: %.3f %% (budget < 1 %%)\n", idleSeconds, *idle);
  bool ok = true;
  for (const auto& r : results)
    if (r.Name == "tavlin" && r.Seconds && urxvt && *r.Seconds > *urxvt) ok = false;
  if (idle && *idle >= 1.0) ok = false;
  std::printf("budgets: %s\n", ok ? "met" : "NOT met");
  return ok ? 0 : 1;
}

#pragma once
// What the cases of bench-terminals share: an Xvfb server of their own whose pixels they read,
// processes started and stopped, and the CPU and memory a process has used, from /proc.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace tavlin::bench {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

inline const std::string EndMarker = "\x1b[2J\x1b[H\x1b[7m" + std::string(60, ' ') + "\x1b[m\r\n";

inline double Now() { return std::chrono::duration<double>(Clock::now().time_since_epoch()).count(); }
inline double WallNow() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

inline pid_t Spawn(const std::vector<std::string>& argv, const std::string& dir = {}) {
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

inline void Stop(pid_t pid) {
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
    // The pixels read in place where they are 32-bit words, as on Xvfb at depth 24: a look costs a
    // millisecond, not several, so the clock stops close to when the bar appears.
    const bool words = img->bits_per_pixel == 32 && img->byte_order == LSBFirst;
    for (int y = 0; y < img->height && !found; ++y) {
      int run = 0, longest = 0;
      const auto* line =
          reinterpret_cast<const uint32_t*>(img->data + static_cast<ptrdiff_t>(y) * img->bytes_per_line);
      for (int x = 0; x < img->width; ++x) {
        const unsigned long p = words ? line[x] : XGetPixel(img, x, y);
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
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return std::nullopt;
  }
};

inline double CpuSeconds(pid_t pid) {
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

// A line of /proc/PID/status in KiB ("RssAnon", "VmRSS"); -1 when it is not there.
inline long StatusKiB(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
  return -1;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The value below which p of the values lie (nearest rank).
inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t rank = static_cast<size_t>(std::ceil(p * static_cast<double>(v.size())));
  return v[std::min(v.size() - 1, rank > 0 ? rank - 1 : 0)];
}

// Writes the stream to the pty's far end, 64 KiB a write; what was written.
inline size_t WriteAll(int fd, const std::string& stream) {
  size_t sent = 0;
  while (sent < stream.size()) {
    const ssize_t n = write(fd, stream.data() + sent, std::min<size_t>(stream.size() - sent, 65536));
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  return sent;
}

// The pty alone: a child process reads its slave side, in raw mode as tavlin sets its port, 64 KiB
// a read, and throws the bytes away; the clock runs from the first byte written until it has all.
inline std::optional<double> RunPty(const std::string& stream) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return std::nullopt;
  termios t{};
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  const size_t total = stream.size();
  const pid_t pid = fork();
  if (pid == 0) {
    close(master);
    static char buf[65536];
    for (size_t got = 0; got < total;) {
      const ssize_t n = read(slave, buf, sizeof buf);
      if (n <= 0) _exit(1);
      got += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(slave);
  const double t0 = Now();
  WriteAll(master, stream);
  int status = 0;
  waitpid(pid, &status, 0);
  const double t1 = Now();
  close(master);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return t1 - t0;
}

}  // namespace tavlin::bench

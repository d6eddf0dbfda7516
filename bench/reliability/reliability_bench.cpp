// bench-reliability: what the reliability tests bound generously, measured. Each figure comes from
// the real tavlin on its own Xvfb server with COM1 on a pseudo-terminal:
//   - a flood of random bytes at full speed (default 100 MiB): time, peak RSS (VmHWM), and the time
//     from a key sent with xdotool to its arrival on the line, for a key every 200 ms; budget 250 ms;
//   - idle CPU over 5 s with the port open, and again after the device went away;
//   - the host sending 1 MiB and 4 MiB while About is open for 10 s: how far it got while the dialog
//     was open, and the bytes that reached the screen;
//   - a 5 MB File dump to a host that reads as fast as it can, and to one that reads 1 MiB/s.
//
//   bench-reliability [--flood-mib N] [--only flood|idle|dialog|dump]
// First, before Xlib's macros (Status, True, None) can reach them.
#include "tests/support/desktop.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"
#include "tests/support/pty.h"
#include "tests/support/tavlin_run.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace tavlin::testing;

namespace {

double Seconds(TClock::duration d) { return std::chrono::duration<double>(d).count(); }

// A key pressed through the XTest extension from this process, so the clock starts at the press and
// not at the start of an xdotool process (about 40 ms). libXtst is loaded at run time (xdotool's own
// library); without it the keys go through xdotool and the figures include its start.
class TKeyPresser {
 public:
  explicit TKeyPresser(TDesktop& x) : X(x) {
    Lib = ::dlopen("libXtst.so.6", RTLD_NOW);
    if (Lib) Fake = reinterpret_cast<TFake>(::dlsym(Lib, "XTestFakeKeyEvent"));
    if (Fake) Dpy = XOpenDisplay(x.Display().c_str());
    if (Dpy) Code = XKeysymToKeycode(Dpy, XK_k);
  }
  ~TKeyPresser() {
    if (Dpy) XCloseDisplay(Dpy);
    if (Lib) ::dlclose(Lib);
  }
  bool Direct() const { return Dpy && Code; }
  // Presses and releases k; the moment it left for the server.
  TClock::time_point PressK() {
    if (!Direct()) {
      const auto t = TClock::now();
      X.Key("k");
      return t;
    }
    const auto t = TClock::now();
    Fake(Dpy, Code, True, 0);
    Fake(Dpy, Code, False, 0);
    XFlush(Dpy);
    return t;
  }

 private:
  using TFake = int (*)(Display*, unsigned, Bool, unsigned long);
  TDesktop& X;
  void* Lib = nullptr;
  TFake Fake = nullptr;
  Display* Dpy = nullptr;
  unsigned Code = 0;
};

struct TSession {
  TDesktop X;
  TTempDir Tmp{"bench-reliability"};
  TPty Pty;
  std::unique_ptr<TTavlinRun> Run;
  bool Start() {
    if (!X.Start() || !Pty.Ok()) return false;
    Run = std::make_unique<TTavlinRun>(X, Tmp.Sub("work"), Pty.SlavePath());
    if (!Pty.WaitFor("ATZ\r", milliseconds(20000)) || !Run->WaitMainWindow()) return false;
    Pty.ClearReceived();
    std::this_thread::sleep_for(milliseconds(500));
    return true;
  }
  ~TSession() {
    if (Run) Run->Quit(milliseconds(30000));
  }
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

double IdleCpu(TChild& child, double seconds) {
  const double c0 = child.CpuSeconds();
  const auto t0 = TClock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return (child.CpuSeconds() - c0) / Seconds(TClock::now() - t0) * 100;
}

void Flood(std::size_t mib) {
  TSession s;
  if (!s.Start()) return (void)std::puts("flood: tavlin did not start");
  std::vector<double> latency;
  int lost = 0;
  TKeyPresser keys(s.X);
  const auto t0 = TClock::now();
  {
    TFloodWriter flood(s.Pty.MasterFd(), RandomBytes(1 << 20, 7), mib);
    while (!flood.Done) {
      std::this_thread::sleep_for(milliseconds(200));
      const std::size_t before = s.Pty.Received().size();
      const auto k0 = keys.PressK();
      if (s.Pty.WaitFor(std::string(before + 1, 'k'), milliseconds(5000)))
        latency.push_back(Seconds(TClock::now() - k0) * 1000);
      else
        ++lost;
    }
  }
  const double secs = Seconds(TClock::now() - t0);
  std::printf("flood: %zu MiB of random bytes in %.1f s (%.1f MiB/s), tavlin %s, peak RSS %.1f MiB\n", mib,
              secs, static_cast<double>(mib) / secs, s.Run->Process().Running() ? "running" : "GONE",
              static_cast<double>(s.Run->Process().PeakRssKiB()) / 1024);
  std::printf("flood: keys pressed %s\n",
              keys.Direct() ? "through XTest from this process" : "with xdotool (its start included)");
  std::printf(
      "flood: key to line during the flood: %zu keys, median %.0f ms, 90%% %.0f ms, worst %.0f ms, "
      "over 250 ms: %ld, never arrived: %d\n",
      latency.size(), Percentile(latency, 0.5), Percentile(latency, 0.9), Percentile(latency, 1.0),
      std::count_if(latency.begin(), latency.end(), [](double ms) { return ms > 250; }), lost);
}

void Idle() {
  TSession s;
  if (!s.Start()) return (void)std::puts("idle: tavlin did not start");
  std::printf("idle: CPU with the port open: %.2f %% over 5 s\n", IdleCpu(s.Run->Process(), 5));
  s.Pty.Hangup();
  std::this_thread::sleep_for(milliseconds(500));
  std::printf("idle: CPU after the device went away: %.2f %% over 5 s\n", IdleCpu(s.Run->Process(), 5));
}

// The host sends `total` bytes while About is open for ten seconds; how far it got while the dialog
// was open (a full receive queue holds it back), and how many reached the screen in the end.
void Dialog(std::size_t total) {
  TSession s;
  if (!s.Start()) return (void)std::puts("dialog: tavlin did not start");
  // Autowrap on, then 8-byte numbered tokens: the last number on the screen tells how far it got.
  std::string stream = "\x1b[7h";
  for (int i = 0; stream.size() + 8 <= total; ++i) {
    char token[16];
    std::snprintf(token, sizeof token, "%07d ", i);
    stream += token;
  }
  s.X.Key("alt+h");
  s.X.Key("a");
  if (!s.X.WaitWindow("About Tavlin", milliseconds(10000)))
    return (void)std::puts("dialog: About did not open");
  const auto t0 = TClock::now();
  std::size_t sentWhileOpen = 0;
  double seconds = 0;
  {
    TFloodWriter writer(s.Pty.MasterFd(), stream, 1);
    while (TClock::now() - t0 < milliseconds(10000)) {
      if (writer.Done && seconds == 0) seconds = Seconds(TClock::now() - t0);
      std::this_thread::sleep_for(milliseconds(5));
    }
    sentWhileOpen = writer.Sent;
    s.X.Key("Return");
    s.X.WaitWindowGone("About Tavlin", milliseconds(10000));
    while (!writer.Done) std::this_thread::sleep_for(milliseconds(5));
    if (seconds == 0) seconds = Seconds(TClock::now() - t0);
  }
  s.Pty.WaitAllRead(milliseconds(60000));
  const std::string screen = s.Run->SaveScreen(s.Tmp / "screen.txt");
  long last = -1;
  for (std::size_t at = screen.size(); at >= 8 && last < 0; --at) {
    const std::string token = screen.substr(at - 8, 8);
    if (token[7] == ' ' && std::all_of(token.begin(), token.begin() + 7, ::isdigit)) last = std::stol(token);
  }
  const std::size_t shown = last < 0 ? 0 : 4 + static_cast<std::size_t>(last + 1) * 8;
  std::printf(
      "dialog: %zu bytes while About was open 10 s: %zu taken while it was open, all sent after %.1f s; "
      "%zu reached the screen, %zu lost\n",
      stream.size(), sentWhileOpen, seconds, shown, stream.size() - shown);
}

void Dump(std::size_t bytesPerSecond) {
  TSession s;
  if (!s.Start()) return (void)std::puts("dump: tavlin did not start");
  std::string file, wire;
  for (int i = 0; file.size() < 5'000'000; ++i) {
    std::string line =
        "line " + std::to_string(i) + " of the dump, " + std::string(static_cast<std::size_t>(i % 50), '=');
    file += line + "\r\n";
    wire += line + "\r";
  }
  const fs::path path = s.Tmp / "dump.txt";
  WriteFile(path, file);
  if (!s.Run->TypeIntoFileDialog("f", "File Open", path)) return (void)std::puts("dump: no File Open dialog");
  const auto t0 = TClock::now();
  s.X.Key("Return");
  std::string got;
  const auto until = t0 + milliseconds(300000);
  auto lastByte = TClock::now();
  while (got.size() < wire.size() && TClock::now() < until) {
    if (TClock::now() - lastByte > milliseconds(10000)) {
      std::printf("dump: STALLED for 10 s after %zu bytes (pid %d)\n", got.size(), s.Run->Process().Pid());
      if (std::getenv("BENCH_HOLD_ON_STALL")) std::this_thread::sleep_for(milliseconds(60000));
      break;
    }
    pollfd p{s.Pty.MasterFd(), POLLIN, 0};
    ::poll(&p, 1, 20);
    std::size_t room = 1 << 16;
    if (bytesPerSecond) {
      const double allowed =
          Seconds(TClock::now() - t0) * static_cast<double>(bytesPerSecond) - static_cast<double>(got.size());
      if (allowed < 1) {
        std::this_thread::sleep_for(milliseconds(5));
        continue;
      }
      room = std::min<std::size_t>(room, static_cast<std::size_t>(allowed));
    }
    std::vector<char> buf(room);
    const ssize_t n = ::read(s.Pty.MasterFd(), buf.data(), room);
    if (n > 0) {
      got.append(buf.data(), static_cast<std::size_t>(n));
      lastByte = TClock::now();
    }
  }
  const double secs = Seconds(TClock::now() - t0);
  std::printf("dump: 5 MB file to a host reading %s: %zu of %zu bytes in %.1f s (%.2f MB/s), %s\n",
              bytesPerSecond ? (std::to_string(bytesPerSecond >> 10) + " KiB/s").c_str() : "at full speed",
              got.size(), wire.size(), secs, static_cast<double>(got.size()) / secs / 1e6,
              got == wire ? "every byte in order" : "BYTES DIFFER");
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t floodMiB = 100;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--flood-mib") && i + 1 < argc)
      floodMiB = std::stoul(argv[++i]);
    else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
      only = argv[++i];
    else {
      std::fprintf(stderr, "usage: bench-reliability [--flood-mib N] [--only flood|idle|dialog|dump]\n");
      return 2;
    }
  }
  if (only.empty() || only == "idle") Idle();
  if (only.empty() || only == "flood") Flood(floodMiB);
  if (only.empty() || only == "dialog") {
    Dialog(1 << 20);
    Dialog(4 << 20);
  }
  if (only.empty() || only == "dump") {
    Dump(0);
    Dump(1 << 20);
  }
  return 0;
}

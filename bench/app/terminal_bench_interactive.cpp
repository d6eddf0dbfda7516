// Latency, CPU at a serial line's rate, and memory: tavlin, rxvt-unicode and xterm in turn on the
// benchmark's Xvfb server.
//
// Latency: the time from an event until the first pixel of the window turns from light to dark on
// the server (XGetImage of the band of rows the text appears in, read in a loop). A key is sent
// through XTest to the focused window and echoed by the host: for tavlin the benchmark reads the far
// end of its port and writes each byte back; in a peer `cat` echoes it on the terminal's own pty
// (raw, no echo by the line). A lone host byte is written by the benchmark to the far end of the
// port (tavlin) or to a FIFO that a second `cat` in the peer copies to its pty. Each event comes 50
// to 250 ms after the last one's pixels showed (so a blinking caret never toggles meanwhile).
// Paced: 115 bytes of scrolling text every 10 ms (11.5 KB/s, a 115 200 bit/s line), the CPU of the
// terminal and of the X server over the stream, from /proc.
// History: tavlin keeps a million lines (--history 1000000); once they have scrolled off, its
// resident memory, then Alt+S H opens the History window and, once it is up, the memory again.
#include "bench/app/terminal_bench_interactive.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>

#include "bench/core/streams.h"

namespace tavlin::bench {
namespace {

namespace fs = std::filesystem;

struct TBox {
  int X = 0, Y = 0, W = 0, H = 0;
  bool Empty() const { return W <= 0 || H <= 0; }
};

// A terminal under test with the window it shows and the way bytes reach it from the host.
struct TTerminal {
  std::string Name;
  pid_t Pid = -1;
  int HostFd = -1;  // tavlin: the far end of its port; a peer: the FIFO its second cat reads
  fs::path Dir;
  TBox Window;
  ::Window Id = 0;
  std::thread EchoThread;
  std::atomic<bool> Echoing{false};
  double Spawned = 0;                  // when its process was started
  std::optional<double> FirstFrameMs;  // from then until its window first showed dark pixels

  void HostWrite(std::string_view bytes) const {
    size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = write(HostFd, bytes.data() + sent, bytes.size() - sent);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }
  // tavlin only: the host echoes what the port sends.
  void StartEcho() {
    Echoing = true;
    EchoThread = std::thread([this] {
      char buf[256];
      while (Echoing) {
        pollfd p{HostFd, POLLIN, 0};
        if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
          const ssize_t n = read(HostFd, buf, sizeof buf);
          if (n > 0) HostWrite(std::string_view(buf, static_cast<size_t>(n)));
        }
      }
    });
  }
  void StopEcho() {
    Echoing = false;
    if (EchoThread.joinable()) EchoThread.join();
  }
  ~TTerminal() {
    StopEcho();
    Stop(Pid);
    if (HostFd >= 0) close(HostFd);
    if (!Dir.empty()) fs::remove_all(Dir);
  }
};

std::vector<uint32_t> Grab(TServer& x, const TBox& b);
bool Dark(uint32_t p);

// The one viewable top-level window of a size a terminal has, and when it first shows something
// dark (text, a cursor or a menu): the start to the first frame.
bool FindWindow(TServer& x, TTerminal& t) {
  const double until = Now() + 20;
  while (Now() < until) {
    ::Window root = DefaultRootWindow(x.Dpy), parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x.Dpy, root, &root, &parent, &children, &count)) {
      for (unsigned i = count; i-- > 0;) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(x.Dpy, children[i], &a) || a.map_state != IsViewable) continue;
        if (a.width < 200 || a.height < 200) continue;
        t.Id = children[i];
        t.Window = {a.x, a.y, a.width, a.height};
        break;
      }
      if (children) XFree(children);
    }
    if (t.Id) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!t.Id) return false;
  while (Now() < until) {
    const std::vector<uint32_t> pixels = Grab(x, t.Window);
    if (std::any_of(pixels.begin(), pixels.end(), Dark)) {
      t.FirstFrameMs = (Now() - t.Spawned) * 1000;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::unique_ptr<TTerminal> StartTavlin(TServer& x, const std::string& bin,
                                       const std::vector<std::string>& options = {}) {
  auto t = std::make_unique<TTerminal>();
  t->Name = "tavlin";
  int slave = -1;
  if (openpty(&t->HostFd, &slave, nullptr, nullptr, nullptr) != 0) return nullptr;
  char name[256];
  ttyname_r(slave, name, sizeof name);
  close(slave);
  t->Dir = fs::temp_directory_path() / ("bench-tavlin-i-" + std::to_string(getpid()));
  fs::create_directories(t->Dir);
  std::vector<std::string> argv = {bin + "/tavlin", "--device", std::string("COM1=") + name};
  argv.insert(argv.end(), options.begin(), options.end());
  t->Spawned = Now();
  t->Pid = Spawn(argv, t->Dir.string());
  if (!FindWindow(x, *t)) return nullptr;
  // The modem initial sequence tells that the port is open.
  std::string got;
  const double until = Now() + 20;
  while (got.find("ATZ\r") == std::string::npos && Now() < until) {
    pollfd p{t->HostFd, POLLIN, 0};
    if (poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
      char buf[256];
      const ssize_t n = read(t->HostFd, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
  }
  if (got.find("ATZ\r") == std::string::npos) return nullptr;
  t->HostWrite("\x1b[2J\x1b[H");
  return t;
}

std::unique_ptr<TTerminal> StartPeer(TServer& x, const std::string& program) {
  auto t = std::make_unique<TTerminal>();
  t->Name = program == "urxvt" ? "rxvt-unicode" : program;
  t->Dir = fs::temp_directory_path() / ("bench-" + program + "-i-" + std::to_string(getpid()));
  fs::create_directories(t->Dir);
  const fs::path fifo = t->Dir / "host";
  if (mkfifo(fifo.c_str(), 0600) != 0) return nullptr;
  // Read and write, so that opening it waits for no reader and the reader never sees its end.
  t->HostFd = open(fifo.c_str(), O_RDWR);
  const std::string script = "stty raw -echo; printf '\\033[2J\\033[H'; cat " + fifo.string() + " & exec cat";
  t->Spawned = Now();
  t->Pid =
      Spawn({program, "-geometry", "80x30+0+0", "-fg", "black", "-bg", "white", "-e", "sh", "-c", script});
  if (t->HostFd < 0 || !FindWindow(x, *t)) return nullptr;
  return t;
}

std::unique_ptr<TTerminal> Start(TServer& x, const std::string& key, const std::string& bin) {
  auto t = key == "tavlin" ? StartTavlin(x, bin) : StartPeer(x, key);
  // Up, drawn, and its first idle moments over.
  if (t) std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  return t;
}

void Focus(TServer& x, const TTerminal& t, bool focused) {
  if (focused) {
    XTestFakeMotionEvent(x.Dpy, -1, t.Window.X + t.Window.W / 2, t.Window.Y + t.Window.H / 2, CurrentTime);
    XSetInputFocus(x.Dpy, t.Id, RevertToPointerRoot, CurrentTime);
  } else {
    XTestFakeMotionEvent(x.Dpy, -1, 1270, 1015, CurrentTime);
    XSetInputFocus(x.Dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
  }
  XSync(x.Dpy, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

// The band's pixels as 32-bit words (Xvfb at depth 24).
std::vector<uint32_t> Grab(TServer& x, const TBox& b) {
  std::vector<uint32_t> pixels;
  XImage* img = XGetImage(x.Dpy, DefaultRootWindow(x.Dpy), b.X, b.Y, static_cast<unsigned>(b.W),
                          static_cast<unsigned>(b.H), AllPlanes, ZPixmap);
  if (!img) return pixels;
  pixels.resize(static_cast<size_t>(b.W) * static_cast<size_t>(b.H));
  for (int y = 0; y < b.H; ++y)
    for (int xx = 0; xx < b.W; ++xx)
      pixels[static_cast<size_t>(y * b.W + xx)] = static_cast<uint32_t>(XGetPixel(img, xx, y));
  XDestroyImage(img);
  return pixels;
}

bool Dark(uint32_t p) { return ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) < 384; }

// Where pixels went from light to dark; empty when none did.
TBox NewInk(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after, const TBox& b) {
  int l = b.W, t = b.H, r = -1, bottom = -1;
  if (before.size() != after.size()) return {};
  for (int y = 0; y < b.H; ++y)
    for (int xx = 0; xx < b.W; ++xx) {
      const size_t i = static_cast<size_t>(y * b.W + xx);
      if (Dark(after[i]) && !Dark(before[i])) {
        l = std::min(l, xx), r = std::max(r, xx);
        t = std::min(t, y), bottom = std::max(bottom, y);
      }
    }
  if (r < 0) return {};
  return {b.X + l, b.Y + t, r - l + 1, bottom - t + 1};
}

enum class TEvent { Key, HostByte };

// One event: its time until the band shows new ink, in ms, and where it showed.
std::optional<double> TimeOne(TServer& x, TTerminal& t, TEvent event, int index, const TBox& band,
                              TBox* where) {
  const char letter = static_cast<char>('a' + index % 26);
  const std::vector<uint32_t> before = Grab(x, band);
  const double t0 = Now();
  if (event == TEvent::Key) {
    const KeyCode code = XKeysymToKeycode(x.Dpy, XK_a + static_cast<KeySym>(index % 26));
    XTestFakeKeyEvent(x.Dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(x.Dpy, code, False, CurrentTime);
    XFlush(x.Dpy);
  } else {
    t.HostWrite(std::string_view(&letter, 1));
  }
  while (Now() < t0 + 2) {
    const TBox ink = NewInk(before, Grab(x, band), band);
    if (!ink.Empty()) {
      if (where) *where = ink;
      return (Now() - t0) * 1000;
    }
  }
  return std::nullopt;
}

struct TLatency {
  std::vector<double> Ms;
  int Failed = 0;
};

TLatency TimeEvents(TServer& x, TTerminal& t, TEvent event, int samples) {
  TLatency result;
  // A few first events find the rows the text shows in; then only those rows are read, so a look
  // costs a fraction of a millisecond.
  TBox band = t.Window, seen;
  int index = 0;
  for (int i = 0; i < 3; ++i) {
    TBox ink;
    if (TimeOne(x, t, event, index++, band, &ink)) {
      if (seen.Empty()) seen = ink;
      const int top = std::min(seen.Y, ink.Y), bottom = std::max(seen.Y + seen.H, ink.Y + ink.H);
      seen = {t.Window.X, top, t.Window.W, bottom - top};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
  }
  if (!seen.Empty()) {
    const int top = std::max(t.Window.Y, seen.Y - 4);
    const int bottom = std::min(t.Window.Y + t.Window.H, seen.Y + seen.H + 4);
    band = {t.Window.X, top, t.Window.W, bottom - top};
  }
  for (int i = 0; i < samples; ++i) {
    if (const auto ms = TimeOne(x, t, event, index++, band, nullptr))
      result.Ms.push_back(*ms);
    else
      ++result.Failed;
    std::this_thread::sleep_for(std::chrono::milliseconds(50 + (i * 37) % 200));
  }
  return result;
}

struct TPaced {
  double TerminalPercent = 0, ServerPercent = 0;
};

TPaced RunPaced(TServer& x, TTerminal& t, double seconds) {
  constexpr size_t chunk = 115;
  const auto tick = std::chrono::milliseconds(10);
  const size_t chunks = static_cast<size_t>(seconds * 100);
  const std::string stream = ScrollingTextStream(chunk * chunks);
  const double c0 = CpuSeconds(t.Pid), s0 = CpuSeconds(x.Pid), w0 = Now();
  auto next = Clock::now();
  for (size_t i = 0; i < chunks; ++i) {
    t.HostWrite(std::string_view(stream).substr(i * chunk, chunk));
    next += tick;
    std::this_thread::sleep_until(next);
  }
  // The last chunk drawn.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const double wall = Now() - w0;
  return {(CpuSeconds(t.Pid) - c0) / wall * 100, (CpuSeconds(x.Pid) - s0) / wall * 100};
}

// Alt with a letter, then a letter: a menu's item by its access keys.
void MenuKeys(TServer& x, KeySym menu, KeySym item) {
  const KeyCode alt = XKeysymToKeycode(x.Dpy, XK_Alt_L);
  const auto click = [&](KeySym k) {
    const KeyCode code = XKeysymToKeycode(x.Dpy, k);
    XTestFakeKeyEvent(x.Dpy, code, True, CurrentTime);
    XTestFakeKeyEvent(x.Dpy, code, False, CurrentTime);
  };
  XTestFakeKeyEvent(x.Dpy, alt, True, CurrentTime);
  click(menu);
  XTestFakeKeyEvent(x.Dpy, alt, False, CurrentTime);
  XSync(x.Dpy, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  click(item);
  XSync(x.Dpy, False);
}

int ViewableWindows(TServer& x) {
  ::Window root = DefaultRootWindow(x.Dpy), parent = 0, *children = nullptr;
  unsigned count = 0;
  int viewable = 0;
  if (XQueryTree(x.Dpy, root, &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes a;
      if (XGetWindowAttributes(x.Dpy, children[i], &a) && a.map_state == IsViewable && a.width >= 200)
        ++viewable;
    }
    if (children) XFree(children);
  }
  return viewable;
}

// KiB resident with the History window closed and open (none: a step failed).
std::optional<std::pair<long, long>> RunHistory(TServer& x, const std::string& bin, int lines) {
  auto t = StartTavlin(x, bin, {"--history", std::to_string(lines)});
  if (!t) return std::nullopt;
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::string stream;
  for (int i = 0; i < lines + 60; ++i)
    stream += "history line " + std::to_string(i) + " ~{2bJT~} of the bench\r\n";
  t->HostWrite(stream + EndMarker);
  if (!x.WaitForMarker(300)) return std::nullopt;
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const long closed = StatusKiB(t->Pid, "VmRSS");
  const int before = ViewableWindows(x);
  Focus(x, *t, true);
  MenuKeys(x, XK_s, XK_h);
  const double until = Now() + 120;
  while (ViewableWindows(x) <= before && Now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (ViewableWindows(x) <= before) return std::nullopt;
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));  // filled and drawn
  if (getenv("BENCH_SNAPSHOT")) std::system("import -window root /tmp/bench-history.png");
  return std::make_pair(closed, StatusKiB(t->Pid, "VmRSS"));
}

struct TResults {
  std::map<std::string, TLatency> Key, Byte, ByteUnfocused;
  std::map<std::string, TPaced> Paced;
  std::map<std::string, std::pair<long, long>> Memory;  // KiB: anonymous, resident
  std::map<std::string, double> FirstFrame;             // ms
};

void PrintLatency(const char* title, const std::vector<std::string>& order,
                  const std::map<std::string, TLatency>& by) {
  if (by.empty()) return;
  std::printf("\n%s, ms (first pixel on the server)\n", title);
  for (const auto& name : order) {
    const auto it = by.find(name);
    if (it == by.end()) continue;
    const TLatency& l = it->second;
    std::printf("  %-14s median %6.2f  p99 %6.2f  min %6.2f  (%zu timed", name.c_str(), Median(l.Ms),
                Percentile(l.Ms, 0.99), l.Ms.empty() ? 0 : *std::min_element(l.Ms.begin(), l.Ms.end()),
                l.Ms.size());
    if (l.Failed) std::printf(", %d never showed", l.Failed);
    std::printf(")\n");
  }
}

}  // namespace

bool RunInteractiveCases(TServer& x, const TInteractiveOptions& options) {
  // Windows come and go while the tree is read: a window gone by the time it is asked about is
  // none of the ones looked for.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  std::vector<std::string> keys;
  if (options.Tavlin) keys.push_back("tavlin");
  if (options.Urxvt) keys.push_back("urxvt");
  if (options.Xterm) keys.push_back("xterm");
  TResults r;
  std::vector<std::string> order;
  bool tavlinRan = true;
  for (const auto& key : keys) {
    auto t = Start(x, key, options.Bin);
    if (!t) {
      std::fprintf(stderr, "%s: did not start\n", key.c_str());
      if (key == "tavlin") tavlinRan = false;
      continue;
    }
    order.push_back(t->Name);
    r.Memory[t->Name] = {StatusKiB(t->Pid, "RssAnon"), StatusKiB(t->Pid, "VmRSS")};
    if (t->FirstFrameMs) r.FirstFrame[t->Name] = *t->FirstFrameMs;
    if (options.Latency) {
      Focus(x, *t, true);
      if (key == "tavlin") t->StartEcho();
      r.Key[t->Name] = TimeEvents(x, *t, TEvent::Key, options.Samples);
      t->StopEcho();
      t->HostWrite("\x1b[2J\x1b[H");
      r.Byte[t->Name] = TimeEvents(x, *t, TEvent::HostByte, options.Samples);
      t->HostWrite("\x1b[2J\x1b[H");
      Focus(x, *t, false);
      r.ByteUnfocused[t->Name] = TimeEvents(x, *t, TEvent::HostByte, options.Samples);
    }
    if (options.Paced) {
      Focus(x, *t, true);
      r.Paced[t->Name] = RunPaced(x, *t, options.PacedSeconds);
    }
  }

  std::optional<std::pair<long, long>> history;
  if (options.History && options.Tavlin) {
    history = RunHistory(x, options.Bin, options.HistoryLines);
    if (!history) std::fprintf(stderr, "tavlin: the History window's case failed\n");
  }

  bool ok = tavlinRan;
  auto budget = [&](const std::string& what, bool met) {
    std::printf("budget: %s: %s\n", what.c_str(), met ? "met" : "MISSED");
    ok = ok && met;
  };
  const char* tv = "tavlin";
  std::printf("\nmemory at start, MiB: anonymous / resident\n");
  for (const auto& name : order)
    std::printf("  %-14s %6.1f / %6.1f\n", name.c_str(), r.Memory[name].first / 1024.0,
                r.Memory[name].second / 1024.0);
  if (r.Memory.count(tv))
    budget("tavlin's anonymous memory at start at most 12 MiB", r.Memory[tv].first <= 12 * 1024);
  std::printf("\nstart to the first frame (the window's first dark pixels on the server), ms\n");
  for (const auto& name : order)
    if (r.FirstFrame.count(name)) std::printf("  %-14s %7.1f\n", name.c_str(), r.FirstFrame[name]);
  if (r.FirstFrame.count(tv) && r.FirstFrame.count("rxvt-unicode"))
    budget("tavlin's start to its first frame within rxvt-unicode's",
           r.FirstFrame[tv] <= r.FirstFrame["rxvt-unicode"]);
  PrintLatency("key -> host echo -> pixel, focused", order, r.Key);
  PrintLatency("lone host byte -> pixel, focused", order, r.Byte);
  PrintLatency("lone host byte -> pixel, not focused", order, r.ByteUnfocused);
  for (const auto* by : {&r.Key, &r.Byte, &r.ByteUnfocused}) {
    const auto it = by->find(tv);
    if (it == by->end()) continue;
    const char* what = by == &r.Key ? "key" : by == &r.Byte ? "host byte" : "host byte, not focused";
    budget(std::string("tavlin ") + what + ": median at most 2 ms, p99 at most 5 ms, none lost",
           !it->second.Ms.empty() && !it->second.Failed && Median(it->second.Ms) <= 2 &&
               Percentile(it->second.Ms, 0.99) <= 5);
  }
  if (!r.Paced.empty()) {
    std::printf("\npaced 11.5 KB/s of scrolling text for %.0f s: %% of one core\n", options.PacedSeconds);
    for (const auto& name : order)
      if (r.Paced.count(name))
        std::printf("  %-14s itself %5.2f %%   the X server %5.2f %%\n", name.c_str(),
                    r.Paced[name].TerminalPercent, r.Paced[name].ServerPercent);
    if (r.Paced.count(tv) && r.Paced.count("rxvt-unicode")) {
      const TPaced& a = r.Paced[tv];
      const TPaced& b = r.Paced["rxvt-unicode"];
      budget("tavlin's CPU at 11.5 KB/s no more than rxvt-unicode's", a.TerminalPercent <= b.TerminalPercent);
      budget("the X server's CPU with tavlin no more than with rxvt-unicode",
             a.ServerPercent <= b.ServerPercent);
    }
  }
  if (history) {
    const double ratio = static_cast<double>(history->second) / static_cast<double>(history->first);
    std::printf("\nHistory window of %d lines: resident %.1f MiB closed, %.1f MiB open (%.2f x)\n",
                options.HistoryLines, history->first / 1024.0, history->second / 1024.0, ratio);
    budget("the History window open within 2 x tavlin's memory with it closed", ratio <= 2);
  } else if (options.History && options.Tavlin) {
    ok = false;
  }
  return ok;
}

}  // namespace tavlin::bench

// In-process speed of the window on the Qt layer (offscreen): Redraw Screen of 60 lines of HZ text
// (budget 2 ms), and polls of the scrolling-text stream.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/term_app.h"
#include "app/term_window_view.h"
#include "bench/core/streams.h"
#include "core/bell.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_window_host.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/in_memory_comm.h"

namespace tavlin {
namespace {

class TNoBox final : public IMessageBox {
 public:
  int MessageBox(std::string_view, std::string_view, unsigned) override { return IDCANCEL; }
};

// The port's receive queue as a view of a stream, read with one copy: the window's work, not a
// test double's queue, is what is measured.
class TStreamComm final : public TInMemoryComm {
 public:
  void Feed(std::string_view bytes) {
    Data = bytes;
    At = 0;
  }
  size_t Left() const { return Data.size() - At; }
  int ReadComm(int, Byte* buffer, int count) override {
    const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), Left());
    std::memcpy(buffer, Data.data() + At, n);
    At += n;
    return static_cast<int>(n);
  }
  int GetCommError(int id, COMSTAT* status) override {
    TInMemoryComm::GetCommError(id, status);
    if (status) status->cbInQue = static_cast<uint32_t>(Left());
    return 0;
  }

 private:
  std::string_view Data;
  size_t At = 0;
};

struct TBenchWindow {
  TBenchWindow() : Host(Loop), App("Comm", TTermWindowDeps{Host, Comm, Clock, Box, Bell, Settings}, Loop) {
    App.InitInstance();
    QApplication::processEvents();
    (*App.MainWindow).View().LoopRunning = true;
  }
  TTermWindow& W() { return *App.MainWindow; }
  TTermWindowView V() { return TTermWindowView(*App.MainWindow); }
  TTermView& View() { return (*App.MainWindow).View(); }
  TQtEventLoop Loop;
  TStreamComm Comm;
  TFakeClock Clock;
  TNoBox Box;
  TSilentBell Bell;
  TTermSettings Settings;
  TQtWindowHost Host;
  TTermApp App;
};

// 60 lines, each HZ text between ASCII: "~{" and 34 pairs and "~}", 76 characters.
std::string SixtyHzLines() {
  bench::TStreamRandom random(7);
  std::string s = "\x1b[2J\x1b[H";
  for (int row = 0; row < 60; ++row) {
    s += "~{";
    for (int i = 0; i < 34; ++i) {
      s += static_cast<char>(random.Between(0x30, 0x57));
      s += static_cast<char>(random.Between(0x21, 0x7E));
    }
    s += "~}";
    if (row < 59) s += "\r\n";
  }
  return s + "\x1b[H";
}

void BM_RedrawSixtyHzLines(benchmark::State& state) {
  TBenchWindow b;
  b.Host.View()->parentWidget()->window()->resize(1000, 1400);  // all 60 lines in view
  QApplication::processEvents();
  const std::string lines = SixtyHzLines();
  b.Comm.Feed(lines);
  b.W().PollComm();
  const auto before = b.Host.Stats;
  for (auto _ : state) b.Host.Deliver(WM_COMMAND, CM_REDRAW);  // as the menu does, through Dispatch
  state.counters["cells/redraw"] =
      static_cast<double>(b.Host.Stats.Cells - before.Cells) / static_cast<double>(state.iterations());
  state.counters["view_rows"] = b.Host.View()->height() / b.View().CharHeight;
}
BENCHMARK(BM_RedrawSixtyHzLines)->Unit(benchmark::kMicrosecond);

// Polls of the scrolling streams, ASCII and HZ, as the loop takes them from the receive queue, in a
// window of the size it starts with. The glyphs are drawn once before the clock starts.
void BM_PollScrolling(benchmark::State& state, bool hz) {
  TBenchWindow b;
  const std::string stream = hz ? bench::ScrollingHzStream(4u << 20) : bench::ScrollingTextStream(4u << 20);
  const size_t chunk = static_cast<size_t>(state.range(0));
  b.Comm.Feed(stream);
  b.W().PollComm();
  size_t at = 0;
  for (auto _ : state) {
    if (at + chunk > stream.size()) at = 0;
    b.Comm.Feed(std::string_view(stream).substr(at, chunk));
    at += chunk;
    b.W().PollComm();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chunk));
}
BENCHMARK_CAPTURE(BM_PollScrolling, text, false)
    ->Arg(4096)
    ->Arg(65536)
    ->Arg(262144)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PollScrolling, hz, true)
    ->Arg(4096)
    ->Arg(65536)
    ->Arg(262144)
    ->Unit(benchmark::kMicrosecond);

// The first draw of each character of GB2312's first level (3755 of them, rows 16 to 55) with
// nothing taken ahead: what a session's first screens of Chinese would cost. Qt keeps the font's
// rendered glyphs after the first round, so later rounds leave FreeType's rendering out (about 3
// microseconds more a character).
void BM_FirstDrawOfEachCharacter(benchmark::State& state) {
  TBenchWindow b;
  const TLogFont font = b.View().FontInfo;
  int64_t glyphs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto cache = std::make_unique<TQtDrawerCache>();
    TChineseTextDrawer& drawer = cache->For(font);
    state.ResumeTiming();
    for (int lead = 0xB0; lead <= 0xD7; ++lead)
      for (int trail = 0xA1; trail <= 0xFE; ++trail)
        if (drawer.Pair(static_cast<Byte>(lead), static_cast<Byte>(trail))) ++glyphs;
    state.PauseTiming();
    cache.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(glyphs);
  state.counters["per_glyph"] = benchmark::Counter(static_cast<double>(glyphs),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FirstDrawOfEachCharacter)->Unit(benchmark::kMillisecond);

// The whole warm-up the window does in idle moments after start, slice by slice (the same caveat).
void BM_WarmUp(benchmark::State& state) {
  TBenchWindow b;
  const TLogFont font = b.View().FontInfo;
  for (auto _ : state) {
    state.PauseTiming();
    auto cache = std::make_unique<TQtDrawerCache>();
    TChineseTextDrawer& drawer = cache->For(font);
    state.ResumeTiming();
    while (drawer.WarmUp(200)) {
    }
    state.PauseTiming();
    cache.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WarmUp)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The window saves its settings file where it runs: a directory of its own.
  char dir[] = "/tmp/bench-window-XXXXXX";
  if (mkdtemp(dir)) std::filesystem::current_path(dir);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// In-process speed of the window on the Qt layer (offscreen): Redraw Screen of 60 lines of HZ text
// (budget 2 ms), and polls of the scrolling-text stream.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <cstdlib>

#include "app/term_app.h"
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

struct TBenchWindow {
  TBenchWindow() : Host(Loop), App("Comm", TTermWindowDeps{Host, Comm, Clock, Box, Bell, Settings}, Loop) {
    App.InitInstance();
    QApplication::processEvents();
    App.MainWindow->LoopRunning = true;
  }
  TTermWindow& W() { return *App.MainWindow; }
  TQtEventLoop Loop;
  TInMemoryComm Comm;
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
  b.Comm.Receive(SixtyHzLines());
  b.W().PollComm();
  const auto before = b.Host.Stats;
  for (auto _ : state) b.W().CmRedraw();
  state.counters["cells/redraw"] =
      static_cast<double>(b.Host.Stats.Cells - before.Cells) / static_cast<double>(state.iterations());
  state.counters["view_rows"] = b.Host.View()->height() / b.W().CharHeight;
}
BENCHMARK(BM_RedrawSixtyHzLines)->Unit(benchmark::kMicrosecond);

// Polls of the scrolling stream, as the loop takes them from the receive queue.
void BM_PollScrollingText(benchmark::State& state) {
  TBenchWindow b;
  const std::string stream = bench::ScrollingTextStream(1u << 20);
  const size_t chunk = static_cast<size_t>(state.range(0));
  size_t at = 0;
  for (auto _ : state) {
    if (at + chunk > stream.size()) at = 0;
    b.Comm.Receive(std::string_view(stream).substr(at, chunk));
    at += chunk;
    b.W().PollComm();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(chunk));
}
BENCHMARK(BM_PollScrollingText)->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond);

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

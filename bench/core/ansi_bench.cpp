// The ANSI emulation's receive rate beside today's interpreter and libvterm's screen, on 10 MiB of
// scrolling ASCII (the stream the core's figures use) and on 10 MiB of colourful ANSI text (an SGR
// every 8 characters), and on 10 MiB of Chinese text in GBK and in UTF-8, fed in the 1024-byte pieces a poll
// hands over. The emulation reads through the host's UTF-8 decoder; today's interpreter takes the bytes as
// they are.
#include <benchmark/benchmark.h>
#include <vterm.h>

#include <algorithm>
#include <string>

#include "bench/core/bench_window.h"
#include "bench/core/chinese_streams.h"
#include "bench/core/streams.h"
#include "core/ansi_terminal.h"
#include "core/escape_interpreter.h"
#include "core/host_encoding.h"
#include "core/screen_lines.h"

namespace {

using namespace tavlin;

constexpr size_t kChunk = 1024;

// Lines of 10 to 79 columns of printable ASCII, CR LF after each, with an SGR before every eighth
// character: a colour of the 16, now and then 256 or bold and underline, and a reset at the line's
// end, as a coloured bulletin board or a colourised log writes them.
std::string ColourTextStream(size_t bytes = bench::kScrollingTextBytes, uint64_t seed = 7) {
  bench::TStreamRandom random(seed);
  std::string s;
  s.reserve(bytes + 128);
  while (s.size() < bytes) {
    const int length = random.Between(10, 79);
    for (int i = 0; i < length; ++i) {
      if (i % 8 == 0) {
        switch (random.Between(0, 3)) {
          case 0: s += "\x1b[" + std::to_string(random.Between(30, 37)) + 'm'; break;
          case 1: s += "\x1b[1;" + std::to_string(random.Between(90, 97)) + 'm'; break;
          case 2: s += "\x1b[38;5;" + std::to_string(random.Between(16, 231)) + 'm'; break;
          default: s += "\x1b[4;" + std::to_string(random.Between(40, 47)) + 'm'; break;
        }
      }
      s += static_cast<char>(random.Between(32, 126));
    }
    s += "\x1b[m\r\n";
  }
  return s;
}

const std::string& ScrollingText() {
  static const std::string stream = bench::ScrollingTextStream();
  return stream;
}

const std::string& ColourText() {
  static const std::string stream = ColourTextStream();
  return stream;
}

const std::string& GbkChinese() {
  static const std::string stream = bench::ChineseTextIn(THostEncoding::Gbk);
  return stream;
}

const std::string& Utf8Chinese() {
  static const std::string stream = bench::ChineseTextIn(THostEncoding::Utf8);
  return stream;
}

void AnsiReceiveIn(benchmark::State& state, const std::string& (*stream)(), THostEncoding encoding) {
  const std::string& text = stream();
  const auto decoder = MakeHostDecoder(encoding);
  TAnsiTerminal term(*decoder, 80, 24);
  long kept = 0;
  term.SetScrolledOff([&](std::span<const TCell>) { ++kept; });
  for (auto _ : state) {
    for (size_t at = 0; at < text.size(); at += kChunk)
      term.Receive(std::string_view(text).substr(at, kChunk));
    benchmark::DoNotOptimize(term.CursorRow());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["scrolled"] = static_cast<double>(kept) / static_cast<double>(state.iterations());
}

void AnsiReceive(benchmark::State& state, const std::string& (*stream)()) {
  AnsiReceiveIn(state, stream, THostEncoding::Utf8);
}

void TodayReceive(benchmark::State& state, const std::string& (*stream)()) {
  const std::string& text = stream();
  const auto* bytes = reinterpret_cast<const Byte*>(text.data());
  TTermModes modes;
  TSilentBell bell;
  TScreenLines lines(bell, modes);
  bench::TBenchWindow window(lines);
  TEscapeInterpreter term(lines, window, modes);
  for (auto _ : state) {
    for (size_t at = 0; at < text.size(); at += kChunk)
      term.ReceiveBytes(bytes + at, std::min(kChunk, text.size() - at));
    benchmark::DoNotOptimize(lines.CurRow);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void VtermAnsiReceive(benchmark::State& state, const std::string& (*stream)()) {
  const std::string& text = stream();
  VTerm* vt = vterm_new(24, 80);
  vterm_set_utf8(vt, 1);
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    for (size_t at = 0; at < text.size(); at += kChunk)
      vterm_input_write(vt, text.data() + at, std::min(kChunk, text.size() - at));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  vterm_free(vt);
}

BENCHMARK_CAPTURE(AnsiReceive, scrolling_text, &ScrollingText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TodayReceive, scrolling_text, &ScrollingText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VtermAnsiReceive, scrolling_text, &ScrollingText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AnsiReceive, colour_text, &ColourText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TodayReceive, colour_text, &ColourText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VtermAnsiReceive, colour_text, &ColourText)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AnsiReceiveIn, gbk_chinese, &GbkChinese, THostEncoding::Gbk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AnsiReceiveIn, utf8_chinese, &Utf8Chinese, THostEncoding::Utf8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VtermAnsiReceive, utf8_chinese, &Utf8Chinese)->Unit(benchmark::kMillisecond);

}  // namespace

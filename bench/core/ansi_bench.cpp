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

// Each benchmark builds its text and its terminal before the timed loop, then feeds the whole text
// once per iteration in pieces of this size. The terminal lives across iterations, so later passes
// start on a full, already scrolled screen. The stream getters are passed as function pointers and
// called inside the benchmarks.
constexpr size_t kChunk = 1024;

// The static is filled on the first call and shared after that, so a stream is generated once and
// only if a benchmark that uses it runs.
const std::string& ScrollingText() {
  static const std::string stream = bench::ScrollingTextStream();
  return stream;
}

const std::string& ColourText() {
  static const std::string stream = bench::ColourTextStream();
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

// The terminal reads through the decoder, which is declared first so that it is destroyed last.
void AnsiReceiveIn(benchmark::State& state, const std::string& (*stream)(), THostEncoding encoding) {
  const std::string& text = stream();
  const auto decoder = MakeHostDecoder(encoding);
  TAnsiTerminal term(*decoder, 80, 24);
  long kept = 0;
  term.SetScrolledOff([&](std::span<const TCell>) { ++kept; });
  for (auto _ : state) {
    // Pieces ignore character boundaries: 1024 is 341 three-byte characters and one byte over, so
    // a UTF-8 character can be split between two calls. At the end substr shortens the last piece
    // itself.
    for (size_t at = 0; at < text.size(); at += kChunk)
      term.Receive(std::string_view(text).substr(at, kChunk));
    benchmark::DoNotOptimize(term.CursorRow());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  // The count runs over all iterations, so dividing gives lines scrolled off per pass.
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
    // ReceiveBytes takes a bare pointer and length, so min must cut the last piece or it would
    // read past the text.
    for (size_t at = 0; at < text.size(); at += kChunk)
      term.ReceiveBytes(bytes + at, std::min(kChunk, text.size() - at));
    benchmark::DoNotOptimize(lines.CurRow);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void VtermAnsiReceive(benchmark::State& state, const std::string& (*stream)()) {
  const std::string& text = stream();
  // libvterm takes rows before columns.
  VTerm* vt = vterm_new(24, 80);
  vterm_set_utf8(vt, 1);
  // Obtaining the screen attaches the cell buffer, so the writes below pay for storing cells as
  // well as for parsing.
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    for (size_t at = 0; at < text.size(); at += kChunk)
      vterm_input_write(vt, text.data() + at, std::min(kChunk, text.size() - at));
    // No result is read back here, so the clobber makes the compiler treat the writes to memory as
    // needed.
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
// Both Chinese streams are cut to the same byte count, and a hanzi takes two bytes in GBK but
// three in UTF-8, so equal byte rates mean more characters per second for GBK.
BENCHMARK_CAPTURE(AnsiReceiveIn, gbk_chinese, &GbkChinese, THostEncoding::Gbk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AnsiReceiveIn, utf8_chinese, &Utf8Chinese, THostEncoding::Utf8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VtermAnsiReceive, utf8_chinese, &Utf8Chinese)->Unit(benchmark::kMillisecond);

}  // namespace

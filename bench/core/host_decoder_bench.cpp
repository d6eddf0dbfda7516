// The host decoders' throughput on 10 MiB of Chinese text as a host sends it, read in the pieces the
// port hands over: GBK, GB18030 and UTF-8 made from the scrolling HZ stream (about half the text
// Chinese), beside that HZ stream through the host HZ decoder and through tavlin-hz's HZ to UTF-8;
// and the encoders on the stream's characters.
// No budget here: the figures go beside the receive path's (the screen's work per character is far
// larger than a table lookup).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/core/chinese_streams.h"
#include "bench/core/streams.h"
#include "core/host_encoding.h"
#include "platform/text/gb2312_table.h"
#include "platform/text/hz_to_utf8.h"

namespace {

using namespace tavlin;

constexpr size_t kPiece = 4096;

const std::string& HzText() {
  static const std::string stream = bench::ScrollingHzStream();
  return stream;
}

void HostDecode(benchmark::State& state, THostEncoding encoding) {
  const std::string stream = encoding == THostEncoding::Hz ? HzText() : bench::ChineseTextIn(encoding);
  auto decoder = MakeHostDecoder(encoding);
  std::u32string out;
  out.reserve(kPiece + 8);
  for (auto _ : state) {
    decoder->Reset();
    for (size_t at = 0; at < stream.size(); at += kPiece) {
      out.clear();
      decoder->Decode(std::string_view(stream).substr(at, kPiece), out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

BENCHMARK_CAPTURE(HostDecode, gbk, THostEncoding::Gbk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostDecode, gb18030, THostEncoding::Gb18030)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostDecode, utf8, THostEncoding::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostDecode, hz, THostEncoding::Hz)->Unit(benchmark::kMillisecond);

// The encoders on the same text, as a paste hands it over: a whole 10 MiB stream's characters at once.
void HostEncode(benchmark::State& state, THostEncoding encoding) {
  auto decoder = MakeHostDecoder(THostEncoding::Hz);
  std::u32string text;
  decoder->Decode(HzText(), text);
  auto encoder = MakeHostEncoder(encoding);
  std::string out;
  for (auto _ : state) {
    out.clear();
    encoder->Encode(text, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK_CAPTURE(HostEncode, gbk, THostEncoding::Gbk)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostEncode, gb18030, THostEncoding::Gb18030)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostEncode, big5, THostEncoding::Big5)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostEncode, utf8, THostEncoding::Utf8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HostEncode, hz, THostEncoding::Hz)->Unit(benchmark::kMillisecond);

// Today's HZ decoding of a stream: tavlin-hz's converter, to UTF-8, on the same HZ stream and pieces.
void HzToUtf8(benchmark::State& state) {
  const std::string& stream = HzText();
  std::string out;
  for (auto _ : state) {
    hz::THzToUtf8 converter(*TGb2312Table::Get(), hz::TErrorMode::Replace);
    for (size_t at = 0; at < stream.size(); at += kPiece) {
      out.clear();
      converter.Convert(std::string_view(stream).substr(at, kPiece), out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(HzToUtf8)->Unit(benchmark::kMillisecond);

}  // namespace

// The session of a port in the ANSI emulation receiving 10 MiB of scrolling text (UTF-8, 80 x 24),
// with no history and with the window's 10 000 lines of it: what keeping the lines that scroll off
// as text costs. Medians of 5; budget: with the history within 1.5 times the time without it (the
// program exits with 1 when it is not).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/session.h"
#include "platform/testing/in_memory_comm.h"

namespace tavlin {
namespace {

struct TStill final : TTermRequests {
  void ScrollScreenUp() override {}
  void RepaintErased() override {}
  void ScrollToCursor() override {}
};
struct TQuiet final : TBell {
  void MessageBeep(unsigned) override {}
};

double Milliseconds(std::size_t history, const std::string& stream) {
  TPortMap ports;
  ports.Terminals[0] = {THostEncoding::Utf8, TEmulation::Ansi, {80, 24}, false};
  TInMemoryComm comm;
  TTermSettings settings;
  TTermModes modes;
  TQuiet bell;
  TStill view;
  TSession session(comm, settings, bell, modes, view, history, &ports);
  session.Port().Open();
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t at = 0; at < stream.size(); at += 4096) {
    const std::string_view piece = std::string_view(stream).substr(at, 4096);
    comm.Receive(piece);
    session.Receive(static_cast<uint32_t>(piece.size()), {});
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace
}  // namespace tavlin

int main() {
  std::string stream;
  for (int i = 0; stream.size() < (std::size_t{10} << 20); ++i)
    stream += "line " + std::to_string(i) + " of scrolling text, kept in the ANSI emulation's history\r\n";
  std::vector<double> none, kept;
  for (int run = 0; run < 5; ++run) {
    none.push_back(tavlin::Milliseconds(0, stream));
    kept.push_back(tavlin::Milliseconds(10000, stream));
  }
  const double a = tavlin::Median(none), b = tavlin::Median(kept);
  std::printf(
      "10 MiB of scrolling text, ANSI 80 x 24: no history %.1f ms, history of 10 000 lines %.1f ms (%.2f "
      "x)\n",
      a, b, b / a);
  const bool met = b <= 1.5 * a;
  std::printf("budget (history within 1.5 times): %s\n", met ? "met" : "MISSED");
  return met ? 0 : 1;
}

#pragma once
// The cases of bench-terminals a person feels rather than waits for: a typed key echoed by the host
// and a lone byte from the host, each timed until its first pixel changes on the server; the CPU
// of the terminal and of the X server at a serial line's rate; the memory of each terminal; and
// tavlin's memory with a History window of a million lines open against it closed.
#include <string>

#include "bench/app/terminal_bench_support.h"

namespace tavlin::bench {

struct TInteractiveOptions {
  std::string Bin;           // the folder that holds tavlin
  int Samples = 50;          // keys and bytes timed, each
  double PacedSeconds = 10;  // how long the serial-rate stream lasts
  bool Latency = true, Paced = true, History = true;
  int HistoryLines = 1000000;  // lines scrolled off before the History window opens
  bool Tavlin = true, Urxvt = true, Xterm = true;
};

// Prints a table per case, each contender a row; false when tavlin's run failed.
bool RunInteractiveCases(TServer& x, const TInteractiveOptions& options);

}  // namespace tavlin::bench

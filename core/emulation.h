#pragma once
// Which emulation a port's terminal is, and the screen size the ANSI one takes: their names in the
// settings and on the command line, and the terminal type a link tells the far end (telnet TTYPE,
// TERM of a program run as the line).
#include <optional>
#include <string_view>

namespace tavlin {

enum class TEmulation {
  Tavlin,  // the line-oriented HZ terminal, 60 x 80: the default
  Ansi,    // xterm's, for today's hosts: cursor addressing, colours, any size
};

// "tavlin" or "ansi", in any case; none for any other.
std::optional<TEmulation> ParseEmulation(std::string_view name);
std::string_view EmulationName(TEmulation emulation);  // "tavlin", "ansi"
// What the far end is told the terminal is: "ANSI" for ours (the nearest type a host knows),
// "XTERM-256COLOR" for the ANSI emulation.
std::string_view TerminalTypeName(TEmulation emulation);

struct TScreenSize {
  static constexpr int DefaultCols = 80, DefaultRows = 24, MaxSide = 1000;
  int Cols = DefaultCols;
  int Rows = DefaultRows;
  friend bool operator==(const TScreenSize&, const TScreenSize&) = default;
};

// "COLSxROWS" (an "X" too), each 1 to 1000; none for anything else.
std::optional<TScreenSize> ParseScreenSize(std::string_view text);

}  // namespace tavlin

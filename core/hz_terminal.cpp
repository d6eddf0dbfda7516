/*
 * Wires buffer, interpreter and history together, and exposes each stored line as a row of bytes,
 * spans and HZ state.
 */
#include "core/hz_terminal.h"

namespace tavlin {

THzTerminal::THzTerminal(TBell& bell, TTermModes& modes, TTermRequests& requests, THistoryLines* history)
    : Lines(bell, modes), Interpreter(Lines, requests, modes) {
  Lines.SetHistory(history);
}

TTermRow THzTerminal::Row(int row) const {
  const TScreenLine& line = Lines.At(row);
  TTermRow out;
  // Borrowed, not copied: later input can change these bytes.
  out.Bytes = std::string_view(reinterpret_cast<const char*>(line.Text().data()),
                               static_cast<std::size_t>(line.Length()));
  out.Spans = line.Spans;
  out.Hz = line.HzState();
  return out;
}

}  // namespace tavlin

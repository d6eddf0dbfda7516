#pragma once
// The lines that scrolled off the top of the ANSI emulation's main screen, oldest first, up to a
// capacity, as their text in UTF-8: their colours and attributes are dropped (the History window
// and its save are plain text), and the alternate screen, which full-screen programs draw on, keeps
// none, as in xterm.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/cell_screen.h"

namespace tavlin {

class TCellHistory {
 public:
  explicit TCellHistory(std::size_t capacity) : Capacity_(capacity) {}

  // Keeps the row's text as the newest, trailing blanks left out; the oldest goes at the capacity.
  void Keep(std::span<const TCell> row);

  std::size_t Count() const { return Lines.size(); }
  // Lines kept since the start, including those that went since (as THistoryLines counts them).
  uint64_t Kept() const { return Kept_; }
  // Line index, 0 the oldest of those held.
  const std::string& Line(std::size_t index) const {
    const std::size_t at = Oldest + index;
    return Lines[at < Lines.size() ? at : at - Lines.size()];
  }

 private:
  std::size_t Capacity_;
  uint64_t Kept_ = 0;
  // A ring once full: the newest line is written over the oldest, in its string's room, so a screen
  // that scrolls fast costs no allocation a line.
  std::vector<std::string> Lines;
  std::size_t Oldest = 0;
  std::vector<char> Buffer;  // Keep's room for a line's bytes
};

}  // namespace tavlin

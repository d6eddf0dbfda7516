#pragma once
// The lines that scrolled off the top of the ANSI emulation's main screen, oldest first, up to a
// capacity, as their text in UTF-8: their colours and attributes are dropped (the History window
// and its save are plain text), and the alternate screen, which full-screen programs draw on, keeps
// none, as in xterm.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>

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
  const std::string& Line(std::size_t index) const { return Lines[index]; }

 private:
  std::size_t Capacity_;
  uint64_t Kept_ = 0;
  std::deque<std::string> Lines;
};

}  // namespace tavlin

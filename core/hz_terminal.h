#pragma once
// Today's terminal behind the seam: the screen buffer of 60 lines of 80 bytes and the escape
// interpreter that works on it, with the history the buffer hands the lines that scroll off.
#include <memory>

#include "core/escape_interpreter.h"
#include "core/screen_lines.h"
#include "core/terminal_seam.h"

namespace tavlin {

class THzTerminal final : public ITerminal {
 public:
  // requests: the window that follows the cursor and scrolls its pixels; history may be null.
  THzTerminal(TBell& bell, TTermModes& modes, TTermRequests& requests, THistoryLines* history);

  void Receive(const Byte* bytes, std::size_t count) override { Interpreter.ReceiveBytes(bytes, count); }
  int Rows() const override { return ScreenRows; }
  int Cols() const override { return ScreenCols; }
  int CursorRow() const override { return Lines.CurRow - 1; }
  int CursorCol() const override { return Lines.CurCol; }
  bool Changed(int row) const override { return Lines.At(row).Drawn == 0; }
  void TakeDamage() override { Lines.MarkAllDrawn(); }
  TTermRow Row(int row) const override;

  // For what reads or sets up this terminal's own form (Screen save's bytes, tests and tools).
  TScreenLines& Screen() { return Lines; }
  const TScreenLines& Screen() const { return Lines; }
  TEscapeInterpreter& Escapes() { return Interpreter; }

 private:
  TScreenLines Lines;
  TEscapeInterpreter Interpreter;
};

}  // namespace tavlin

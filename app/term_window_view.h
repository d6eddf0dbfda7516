#pragma once
// What only a whole window can show tests and benchmarks: its fields that belong to no piece, to
// arrange a case or check what it left. The pieces (the view, the session) are read through their
// own interfaces (TTermWindow::View, Port here). The program never includes this.
#include <string>

#include "app/term_window.h"

namespace tavlin {

struct TTermWindowView {
  explicit TTermWindowView(TTermWindow& w)
      : IniPath(w.IniPath),
        Port(w.Session.Port()),
        Session(w.Session),
        Lines(w.Session.HzTerminal() ? &w.Session.HzTerminal()->Screen() : nullptr),
        Interpreter(w.Session.HzTerminal() ? &w.Session.HzTerminal()->Escapes() : nullptr),
        DumpRunning(w.DumpRunning),
        View(w.TermView) {}

  const std::string& IniPath;
  TPortLink& Port;
  TSession& Session;
  TScreenLines* Lines;  // today's terminal's own form; null for the ANSI one and once destroyed
  TEscapeInterpreter* Interpreter;
  const bool& DumpRunning;
  // As after a paint that drew everything: the changed rows and the owed ones settled.
  void AllPainted() { View.PaintTaken(); }

 private:
  TTermView& View;
};

}  // namespace tavlin

#pragma once
// The window's fields as tests and benchmarks read and set them, to arrange a case or to check what
// it left. The program never includes this: it works the window through its operations.
#include <cstdint>
#include <memory>
#include <string>

#include "app/term_window.h"

namespace tavlin {

struct TTermWindowView {
  explicit TTermWindowView(TTermWindow& w)
      : IniPath(w.IniPath),
        Port(w.Session.Port()),
        ClientRect(w.ClientRect),
        Lines(w.Terminal ? &w.Terminal->Screen() : nullptr),
        FontInfo(w.FontInfo),
        CharHeight(w.CharHeight),
        CharWidth(w.CharWidth),
        HzOff(w.HzOff),
        HasFocus(w.HasFocus),
        LoopRunning(w.LoopRunning),
        Interpreter(w.Terminal ? &w.Terminal->Escapes() : nullptr),
        Scroller(w.Scroller),
        PaintOwed(w.PaintOwed),
        Owed(w.Owed),
        DumpRunning(w.DumpRunning) {}

  const std::string& IniPath;
  TPortLink& Port;
  const TRect& ClientRect;
  TScreenLines* Lines;  // null once the window is destroyed
  const TLogFont& FontInfo;
  const int16_t& CharHeight;
  const int16_t& CharWidth;
  bool& HzOff;
  const bool& HasFocus;
  bool& LoopRunning;
  TEscapeInterpreter* Interpreter;
  TScroller& Scroller;
  const bool& PaintOwed;
  std::bitset<ScreenRows>& Owed;  // the rows the view owes a paint besides the changed lines
  // As after a paint that drew everything: the changed lines and the owed rows settled.
  void AllPainted() {
    Lines->MarkAllDrawn();
    Owed.reset();
  }
  const bool& DumpRunning;
};

}  // namespace tavlin

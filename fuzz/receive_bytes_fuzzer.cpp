// ReceiveBytes against ReceiveByte: the same bytes, fed in chunks of arbitrary sizes or one at a
// time, must leave the same screen, the same interpreter state and the same requests to the window
// (a run of ScrollToCursor calls on one row counts once: the window's answer depends only on the row).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/escape_interpreter.h"

namespace {

// Turns each request into a line of text with the cursor row, so two runs can be compared entry by
// entry.
struct TLoggingWindow final : tavlin::TTermRequests {
  tavlin::TScreenLines& Lines;
  std::vector<std::string> Log;
  explicit TLoggingWindow(tavlin::TScreenLines& lines) : Lines(lines) {}
  // The row is added before the comparison: a second "cursor 5" straight after the first is
  // dropped, while "cursor 6", or "cursor 5" after a "scroll 5", is logged.
  void Note(std::string what) {
    what += " " + std::to_string(Lines.CurRow);
    if (what.rfind("cursor", 0) == 0 && !Log.empty() && Log.back() == what) return;
    Log.push_back(std::move(what));
  }
  void ScrollScreenUp() override { Note("scroll"); }
  void RepaintErased() override { Note("repaint"); }
  void ScrollToCursor() override {
    // Happens even when Note drops the entry, because Describe includes Drawn.
    Lines.CursorLine().Drawn = 0;
    Note("cursor");
  }
};

// Members are built in declaration order, and each later one takes references to earlier ones, so
// Modes and Bell must precede Lines, and Lines must precede Window and Interpreter.
struct TTerminal {
  explicit TTerminal(bool autoWrap) { Modes.AutoWrap = autoWrap; }
  tavlin::TTermModes Modes;
  tavlin::TSilentBell Bell;
  tavlin::TScreenLines Lines{Bell, Modes};
  TLoggingWindow Window{Lines};
  tavlin::TEscapeInterpreter Interpreter{Lines, Window, Modes};
};

std::string Describe(const TTerminal& t) {
  std::string s;
  t.Lines.ForEach([&s](const tavlin::TScreenLine& line) {
    s.append(reinterpret_cast<const char*>(line.Text().data()), static_cast<size_t>(line.Length()));
    s += '|' + std::to_string(line.Drawn);
    // What the HZ decoder is told of the line: where a wrap left it, what its margin holds.
    const tavlin::THzLineState& hz = line.HzState();
    s += ' ' + std::to_string(hz.Start.InRun) + std::to_string(static_cast<int>(hz.Start.Half)) +
         std::to_string(hz.LastColumnOverwritten) + std::to_string(hz.WrapsBelow) +
         std::to_string(static_cast<int>(hz.EndsInHalf));
    for (const tavlin::TInverseSpan& span : line.Spans)
      s += ' ' + std::to_string(span.StartCol) + '-' + std::to_string(span.EndCol);
    s += '\n';
  });
  const auto& i = t.Interpreter;
  s += std::to_string(t.Lines.CurRow) + ',' + std::to_string(t.Lines.CurCol) + ' ' +
       std::to_string(i.EscSeen) + std::to_string(i.InCsi) + ' ' + i.CsiDigits + ' ' +
       std::to_string(i.CsiParam1) + ' ' + std::to_string(i.CsiParam2) + '\n';
  for (const auto& entry : t.Window.Log) s += entry + '\n';
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool autoWrap = data[0] & 1;
  const size_t chunkSeed = data[1];
  data += 2;
  size -= 2;

  TTerminal oneByOne(autoWrap);
  for (size_t i = 0; i < size; ++i) oneByOne.Interpreter.ReceiveByte(data[i]);

  TTerminal inChunks(autoWrap);
  size_t at = 0;
  // Sizes start at 1 to 97 and then stay within 1 to 131, never 0, so the loop advances. A seed of
  // 200 gives 7, then 94, then 40.
  size_t chunk = chunkSeed % 97 + 1;
  while (at < size) {
    const size_t n = std::min(chunk, size - at);
    inChunks.Interpreter.ReceiveBytes(data + at, n);
    at += n;
    chunk = (chunk * 31 + 7) % 131 + 1;
  }
  // AutoWrap is compared separately because received bytes may change it and Describe omits it.
  if (inChunks.Modes.AutoWrap != oneByOne.Modes.AutoWrap || Describe(oneByOne) != Describe(inChunks)) {
    std::fprintf(stderr, "ReceiveBytes and ReceiveByte differ\n--- byte by byte\n%s--- in chunks\n%s",
                 Describe(oneByOne).c_str(), Describe(inChunks).c_str());
    std::abort();
  }
  return 0;
}

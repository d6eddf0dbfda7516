#pragma once
// A screen buffer with its interpreter and a window that records what it is asked, as the terminal
// window would own them, over a record of modes of its own.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/escape_interpreter.h"
#include "core/hz_decoder.h"
#include "core/keyboard.h"
#include "core/screen_lines.h"
#include "core/term_modes.h"

namespace tavlin::testing {

struct TRecordingBell final : TBell {
  std::vector<unsigned> Beeps;
  void MessageBeep(unsigned type) override { Beeps.push_back(type); }
};

// Logs each request as one letter: S ScrollScreenUp, R RepaintErased, C ScrollToCursor.
struct TRecordingWindow final : TTermRequests {
  explicit TRecordingWindow(TScreenLines& lines) : Lines(lines) {}
  void ScrollScreenUp() override { Log += 'S'; }
  void RepaintErased() override { Log += 'R'; }
  void ScrollToCursor() override { Log += 'C'; }
  TScreenLines& Lines;
  std::string Log;
};

using TSpanList = std::vector<std::pair<int, int>>;  // (StartCol, EndCol) in list order

class CoreFixture : public ::testing::Test {
 protected:
  void Feed(std::string_view bytes) {
    for (char c : bytes) Term.ReceiveByte(static_cast<Byte>(c));
  }
  // Rows count from 1, as the cursor does.
  std::string TextOf(int row) const {
    const TScreenLine& line = Lines.At(row - 1);
    return std::string(reinterpret_cast<const char*>(line.Text().data()), static_cast<size_t>(line.Length()));
  }
  void SetText(int row, std::string_view text) { Lines.SetLineText(row - 1, text); }
  TSpanList SpansOf(int row) const {
    TSpanList spans;
    for (const TInverseSpan& s : Lines.At(row - 1).Spans) spans.emplace_back(s.StartCol, s.EndCol);
    return spans;
  }
  void SetSpans(int row, const TSpanList& spans) {
    TInverseSpans& line = Lines.At(row - 1).Spans;
    line.clear();
    for (auto [start, end] : spans) line.push_back({static_cast<int16_t>(start), static_cast<int16_t>(end)});
  }
  void MoveTo(int row, int col) {
    Lines.CurRow = static_cast<int16_t>(row);
    Lines.CurCol = static_cast<int16_t>(col);
  }

  TTermModes Modes;
  TRecordingBell Bell;
  TScreenLines Lines{Bell, Modes};
  TRecordingWindow Window{Lines};
  TEscapeInterpreter Term{Lines, Window, Modes};
};

}  // namespace tavlin::testing

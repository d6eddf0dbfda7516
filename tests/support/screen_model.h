#pragma once
// What the terminal's screen holds, from the host's bytes replayed by tavlin-replay --json, and the
// picture of it measured cell by cell in a screenshot.
#include <array>
#include <string>
#include <vector>

#include "tests/support/desktop.h"

namespace tavlin::testing {

constexpr int ScreenRows = 60, ScreenCols = 80;

struct TScreenModel {
  struct TLine {
    std::string Text;                        // as stored: 7-bit HZ with its delimiters
    std::string Display;                     // as drawn: decoded, GB2312 pairs with bit 7 set
    std::vector<std::pair<int, int>> Spans;  // inverse video, [start, end)
  };
  int CursorRow = 1, CursorCol = 0;  // row from 1, column from 0
  std::vector<TLine> Lines;

  // What a screen save writes: every line's text and CR LF.
  std::string SavedForm() const;
  bool Inverted(int row, int col) const;
  // The byte drawn in the cell (row and col from 0); a blank past the end of the text.
  unsigned char DisplayByte(int row, int col) const;
  // The cell starts a GB2312 pair (both bytes 0xA1 or more, at an even offset in the run).
  bool PairAt(int row, int col) const;
};

// Parses the one JSON object tavlin-replay --json prints; false when it is not one.
bool ParseReplayJson(const std::string& json, TScreenModel& model);

struct TReplayOptions {
  bool HzOff = true;
  std::string Delimiters = std::string("~{~}") + "    ";
};

// Runs tavlin-replay --json over the bytes; Error is set when it fails.
bool Replay(const fs::path& replayProgram, const fs::path& workFile, const std::string& bytes,
            const TReplayOptions& options, TScreenModel& model, std::string& error);

// Where the screen's cells are in a screenshot of the main window.
struct TCellGeometry {
  int Left = 0, Top = 0, CharWidth = 0, CharHeight = 0, Rows = 0;  // Rows: how many the view shows
  TRgb Background;
};

// Finds the view on a screenshot of a window whose view is blank in its middle, holding 80 columns and
// viewRows rows, and below them the two pixel rows of the bottom row's caret; false with the reason
// when the picture does not allow it.
bool MeasureView(const TImage& shot, int viewRows, TCellGeometry& geometry, std::string& why);

// Pixels that differ visibly from the cells' background in a run of cells (row, col from 0, of the
// view); in an inverse span the background is the inverted one.
int Ink(const TImage& shot, const TCellGeometry& g, int row, int col, int cells, bool inverted);
// The pixels of a run of cells as a string, to compare pictures of cells exactly.
std::string CellPixels(const TImage& shot, const TCellGeometry& g, int row, int col, int cells);

}  // namespace tavlin::testing

/*
 * Builds the expected screen from the host's bytes and finds the same cells in a screenshot.
 * Replay writes the bytes to a work file, runs the replay program over it and passes its output to
 * ParseReplayJson, which fills a TScreenModel. On the picture side MeasureView comes first: Ink
 * and CellPixels turn rows and columns into pixels with the TCellGeometry it fills. Replay and
 * MeasureView explain a false in their last parameter; the cell queries count rows and columns
 * from 0.
 */
#include "tests/support/screen_model.h"

#include <cstdlib>

#include "tests/support/processes.h"

namespace tavlin::testing {

std::string TScreenModel::SavedForm() const {
  std::string out;
  for (const TLine& line : Lines) out += line.Text + "\r\n";
  return out;
}

// A span of {3, 5} covers columns 3 and 4. Rows outside the model are not inverted.
bool TScreenModel::Inverted(int row, int col) const {
  if (row < 0 || row >= static_cast<int>(Lines.size())) return false;
  for (const auto& [start, end] : Lines[static_cast<size_t>(row)].Spans)
    if (col >= start && col < end) return true;
  return false;
}

unsigned char TScreenModel::DisplayByte(int row, int col) const {
  if (row < 0 || row >= static_cast<int>(Lines.size())) return ' ';
  const std::string& d = Lines[static_cast<size_t>(row)].Display;
  return col >= 0 && col < static_cast<int>(d.size())
             ? static_cast<unsigned char>(d[static_cast<size_t>(col)])
             : ' ';
}

// Walks from the start of the line, because a high byte alone does not tell whether it is the
// first or the second half. In four bytes of 0xB0 the steps go 0, 2, so column 1 is passed over
// and gives false.
bool TScreenModel::PairAt(int row, int col) const {
  if (row < 0 || row >= static_cast<int>(Lines.size())) return false;
  const std::string& d = Lines[static_cast<size_t>(row)].Display;
  for (int c = 0; c + 1 < static_cast<int>(d.size());) {
    const bool pair = static_cast<unsigned char>(d[static_cast<size_t>(c)]) >= 0xA1 &&
                      static_cast<unsigned char>(d[static_cast<size_t>(c) + 1]) >= 0xA1;
    if (c == col) return pair;
    if (c > col) return false;
    c += pair ? 2 : 1;
  }
  return false;
}

namespace {

// A tiny reader for the one shape of object tavlin-replay prints.
class TJsonReader {
 public:
  // Keeps a reference: the string must outlive the reader.
  explicit TJsonReader(const std::string& s) : S(s) {}
  // Searches ahead over whatever stands between, so fields nobody asks for are passed by. Pos
  // stays put when the literal is not found.
  bool Skip(const std::string& literal) {
    const size_t at = S.find(literal, Pos);
    if (at == std::string::npos) return false;
    Pos = at + literal.size();
    return true;
  }
  bool Number(int& out) {
    char* end = nullptr;
    const long v = std::strtol(S.c_str() + Pos, &end, 10);
    if (end == S.c_str() + Pos) return false;
    out = static_cast<int>(v);
    Pos = static_cast<size_t>(end - S.c_str());
    return true;
  }
  // A quoted string of hex digits, decoded.
  bool Hex(std::string& out) {
    // The digits 4142 in quotes give AB; the closing quote is checked after the loop so that a
    // string cut short is refused.
    if (Peek() != '"') return false;
    ++Pos;
    out.clear();
    while (Pos + 1 < S.size() && S[Pos] != '"') {
      out += static_cast<char>(std::strtol(S.substr(Pos, 2).c_str(), nullptr, 16));
      Pos += 2;
    }
    if (Peek() != '"') return false;
    ++Pos;
    return true;
  }
  char Peek() const { return Pos < S.size() ? S[Pos] : '\0'; }
  void Next() { ++Pos; }

 private:
  const std::string& S;
  size_t Pos = 0;
};

}  // namespace

// Reads strictly forward, so the keys must come as row, col, lines, display. The model is emptied
// first and may be half filled when the result is false.
bool ParseReplayJson(const std::string& json, TScreenModel& model) {
  TJsonReader r(json);
  model = TScreenModel{};
  if (!r.Skip("\"row\":") || !r.Number(model.CursorRow) || !r.Skip("\"col\":") || !r.Number(model.CursorCol))
    return false;
  if (!r.Skip("\"lines\":[")) return false;
  // A missing line makes Skip fail; extra ones are passed over by the search for display.
  for (int row = 0; row < ScreenRows; ++row) {
    TScreenModel::TLine line;
    if (!r.Skip("{\"text\":") || !r.Hex(line.Text) || !r.Skip("\"spans\":[")) return false;
    while (r.Peek() == '[') {
      int start = 0, end = 0;
      r.Next();
      if (!r.Number(start) || r.Peek() != ',') return false;
      r.Next();
      if (!r.Number(end) || !r.Skip("]")) return false;
      line.Spans.emplace_back(start, end);
      if (r.Peek() == ',') r.Next();
    }
    model.Lines.push_back(std::move(line));
  }
  if (!r.Skip("\"display\":[")) return false;
  for (int row = 0; row < ScreenRows; ++row) {
    if (row && r.Peek() == ',') r.Next();
    if (!r.Hex(model.Lines[static_cast<size_t>(row)].Display)) return false;
  }
  return true;
}

bool Replay(const fs::path& replayProgram, const fs::path& workFile, const std::string& bytes,
            const TReplayOptions& options, TScreenModel& model, std::string& error) {
  if (!WriteFile(workFile, bytes)) {
    error = "cannot write " + workFile.string();
    return false;
  }
  std::vector<std::string> argv{replayProgram.string(), "--json", "--delimiters", options.Delimiters};
  if (!options.HzOff) argv.push_back("--hz-on");
  argv.push_back(workFile.string());
  const TRunResult r = RunProgram(argv);
  if (r.Code != 0) {
    error = "tavlin-replay failed (" + DescribeStatus(r.Code) + "): " + r.Err;
    return false;
  }
  if (!ParseReplayJson(r.Out, model)) {
    error = "tavlin-replay printed no screen: " + r.Out.substr(0, 200);
    return false;
  }
  return true;
}

// Walks left, right, up and down from the middle pixel while the colour stays the same, so
// anything drawn on the central row or column shortens the view. A view of 640 x 402 pixels with
// 25 rows passes: 640 % 80 is 0, 402 % 25 is 2, and the cells are 8 x 16.
bool MeasureView(const TImage& shot, int viewRows, TCellGeometry& g, std::string& why) {
  if (shot.Empty()) {
    why = "no screenshot";
    return false;
  }
  const int cx = shot.Width / 2, cy = shot.Height / 2;
  const TRgb bg = shot.At(cx, cy);
  int left = cx, right = cx, top = cy, bottom = cy;
  while (left > 0 && shot.At(left - 1, cy) == bg) --left;
  while (right + 1 < shot.Width && shot.At(right + 1, cy) == bg) ++right;
  while (top > 0 && shot.At(cx, top - 1) == bg) --top;
  while (bottom + 1 < shot.Height && shot.At(cx, bottom + 1) == bg) ++bottom;
  const int width = right - left + 1, height = bottom - top + 1;
  // Below the rows, the two pixel rows where the bottom row's underline caret is drawn.
  constexpr int caretStrip = 2;
  if (width % ScreenCols != 0 || height % viewRows != caretStrip) {
    why = "the view of " + std::to_string(width) + " x " + std::to_string(height) + " pixels at " +
          std::to_string(left) + ", " + std::to_string(top) + " is not " + std::to_string(ScreenCols) +
          " x " + std::to_string(viewRows) + " whole cells and the caret's " + std::to_string(caretStrip) +
          " pixel rows";
    return false;
  }
  g = TCellGeometry{left, top, width / ScreenCols, height / viewRows, viewRows, bg};
  return true;
}

namespace {

// 32 in each channel sums to 96 and still counts as background; 33 in each gives 99 and differs.
bool Differs(const TRgb& a, const TRgb& b) {
  return std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B) > 96;
}

}  // namespace

int Ink(const TImage& shot, const TCellGeometry& g, int row, int col, int cells, bool inverted) {
  const TRgb bg =
      inverted ? TRgb{static_cast<uint8_t>(255 - g.Background.R), static_cast<uint8_t>(255 - g.Background.G),
                      static_cast<uint8_t>(255 - g.Background.B)}
               : g.Background;
  int count = 0;
  for (int y = g.Top + row * g.CharHeight; y < g.Top + (row + 1) * g.CharHeight && y < shot.Height; ++y)
    for (int x = g.Left + col * g.CharWidth; x < g.Left + (col + cells) * g.CharWidth && x < shot.Width; ++x)
      if (Differs(shot.At(x, y), bg)) ++count;
  return count;
}

// Three bytes per pixel, row by row: an 8 x 16 cell gives 384 bytes. Cells cut by the right or
// bottom edge give fewer.
std::string CellPixels(const TImage& shot, const TCellGeometry& g, int row, int col, int cells) {
  std::string out;
  for (int y = g.Top + row * g.CharHeight; y < g.Top + (row + 1) * g.CharHeight && y < shot.Height; ++y)
    for (int x = g.Left + col * g.CharWidth; x < g.Left + (col + cells) * g.CharWidth && x < shot.Width;
         ++x) {
      const TRgb& p = shot.At(x, y);
      out += static_cast<char>(p.R);
      out += static_cast<char>(p.G);
      out += static_cast<char>(p.B);
    }
  return out;
}

}  // namespace tavlin::testing

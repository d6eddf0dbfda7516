// The ANSI emulation's cells in the real window: tavlin on its own Xvfb with Com1 on a pty whose far
// end the test writes as the host. Screens in GBK, Big5 and UTF-8, a bulletin-board page with
// colours and cursor addressing, and a full-screen program's output recorded once from a real run,
// each compared cell by cell with the text tavlin-replay decodes from the same bytes; and a resize,
// after which the host finds the new size where the cursor stops.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "core/char_width.h"
#include "core/host_encoding.h"
#include "core/utf8.h"
#include "tests/support/desktop.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"
#include "tests/support/pty.h"
#include "tests/support/screen_model.h"
#include "tests/support/tavlin_run.h"

namespace tavlin::testing {
namespace {

constexpr milliseconds Patience = milliseconds(20000);
constexpr int Cols = 80, Rows = 24;

fs::path Fixture(std::string_view name) { return SourceDir() / "tests/e2e/data" / name; }

// One character of the decoded screen and the cells it takes.
struct TShownCell {
  int Row = 0, Col = 0, Width = 1;
  char32_t Ch = U' ';
};

// The rows of tavlin-replay's text as cells, every column of the screen: blanks past each row's end.
std::vector<TShownCell> CellsOf(const std::vector<std::string>& rows) {
  std::vector<TShownCell> cells;
  for (int r = 0; r < Rows; ++r) {
    const std::string text = r < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(r)] : "";
    int col = 0;
    for (std::size_t p = 0; p < text.size() && col < Cols;) {
      const char32_t ch = NextCodePoint(text, p).value_or(U'\uFFFD');
      const int width = CharWidth(ch);
      if (width <= 0) continue;
      cells.push_back({r, col, width, ch});
      col += width;
    }
    for (; col < Cols; ++col) cells.push_back({r, col, 1, U' '});
  }
  return cells;
}

std::string Utf8(char32_t ch) {
  std::string s;
  AppendUtf8(ch, s);
  return s;
}

// Whether every pixel of a run of cells is one colour, and that colour.
bool Uniform(const TImage& shot, const TCellGeometry& g, int row, int col, int cells,
             TRgb* colour = nullptr) {
  const int top = g.Top + row * g.CharHeight, left = g.Left + col * g.CharWidth;
  const TRgb first = shot.At(left, top);
  if (colour) *colour = first;
  for (int y = top; y < top + g.CharHeight; ++y)
    for (int x = left; x < left + cells * g.CharWidth; ++x)
      if (!(shot.At(x, y) == first)) return false;
  return true;
}

// The colour most of a run of cells' pixels have: its background.
TRgb Background(const TImage& shot, const TCellGeometry& g, int row, int col, int cells) {
  std::map<std::tuple<int, int, int>, int> counts;
  for (int y = g.Top + row * g.CharHeight; y < g.Top + (row + 1) * g.CharHeight; ++y)
    for (int x = g.Left + col * g.CharWidth; x < g.Left + (col + cells) * g.CharWidth; ++x) {
      const TRgb& p = shot.At(x, y);
      ++counts[{p.R, p.G, p.B}];
    }
  auto best = std::max_element(counts.begin(), counts.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; });
  const auto [r, gr, b] = best->first;
  return TRgb{static_cast<uint8_t>(r), static_cast<uint8_t>(gr), static_cast<uint8_t>(b)};
}

std::string Hex(const TRgb& c) {
  char s[16];
  std::snprintf(s, sizeof s, "%02X%02X%02X", c.R, c.G, c.B);
  return s;
}
TRgb Rgb(uint32_t c) {
  return TRgb{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
}

// Problems of a picture against the decoded screen, cell by cell: a blank is one colour, any other
// character is not (a wide one over its two cells). With sameLooks, the screen is in one style: the
// same character looks the same wherever it is, and different ones differ.
std::vector<std::string> CellProblems(const TImage& shot, const TCellGeometry& g,
                                      const std::vector<std::string>& rows, bool sameLooks,
                                      const std::set<std::pair<int, int>>& skip = {}) {
  std::vector<std::string> problems;
  std::map<char32_t, std::string> looks;
  std::map<std::string, char32_t> whose;
  for (const TShownCell& c : CellsOf(rows)) {
    if (skip.count({c.Row, c.Col})) continue;
    const std::string where =
        "row " + std::to_string(c.Row) + " col " + std::to_string(c.Col) + " '" + Utf8(c.Ch) + "'";
    const bool uniform = Uniform(shot, g, c.Row, c.Col, c.Width);
    if (c.Ch == U' ' && !uniform) problems.push_back(where + ": a blank with ink");
    if (c.Ch != U' ' && uniform) problems.push_back(where + ": no ink");
    if (!sameLooks || c.Ch == U' ') continue;
    const std::string pixels = CellPixels(shot, g, c.Row, c.Col, c.Width);
    auto [at, fresh] = looks.emplace(c.Ch, pixels);
    if (!fresh && at->second != pixels) problems.push_back(where + ": drawn otherwise than elsewhere");
    auto [other, first] = whose.emplace(pixels, c.Ch);
    if (!first && other->second != c.Ch)
      problems.push_back(where + ": looks like '" + Utf8(other->second) + "'");
  }
  return problems;
}

std::string Joined(const std::vector<std::string>& lines, std::size_t most = 12) {
  std::string out;
  for (std::size_t i = 0; i < lines.size() && i < most; ++i) out += "\n  " + lines[i];
  if (lines.size() > most) out += "\n  ... " + std::to_string(lines.size() - most) + " more";
  return out;
}

class CellScreenE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!X.Start(Tmp.Sub("x"))) GTEST_SKIP() << "no Xvfb: " << X.Error();
    ASSERT_TRUE(Pty.Ok());
  }
  void TearDown() override {
    if (HasFailure() || std::getenv("TAVLIN_E2E_KEEP")) {
      const fs::path kept = BinDir().parent_path() / "e2e-artifacts" / "cells" /
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
      fs::create_directories(kept);
      for (const auto& e : fs::directory_iterator(Tmp.Path()))
        if (e.path().extension() == ".ppm")
          fs::copy_file(e.path(), kept / e.path().filename(), fs::copy_options::overwrite_existing);
      std::cerr << "screenshots kept in " << kept << "\n" << (HasFailure() && Tavlin ? Tavlin->Errors() : "");
    }
    if (Tavlin) EXPECT_EQ(Tavlin->Quit(milliseconds(60000)), 0) << Tavlin->Errors();
  }

  // tavlin with Com1 on the pty in the ANSI emulation, the host's encoding as named; the view
  // measured on its blank screen.
  void Start(const std::string& encoding) {
    Encoding = encoding;
    Tavlin =
        std::make_unique<TTavlinRun>(X, Tmp.Sub("work"), Pty.SlavePath(),
                                     TTavlinOptions{.Args = {"--emulation", "ansi", "--encoding", encoding}});
    ASSERT_TRUE(Pty.WaitFor("ATZ\r", Patience)) << Tavlin->Errors();
    const auto main = Tavlin->WaitMainWindow(Patience);
    ASSERT_TRUE(main) << Tavlin->Errors();
    Main = *main;
    std::string why;
    ASSERT_TRUE(Pty.WriteAll("\x1b[?25l"));  // no caret in the middle of the view
    ASSERT_TRUE(WaitUntil([&] { return MeasureView(Shot("blank"), Rows, G, why); }, Patience)) << why;
  }
  TImage Shot(const std::string& label) {
    return X.Shot(Main, (Tmp / (std::to_string(++Shots) + "-" + label + ".ppm")).string());
  }
  // The screen tavlin-replay makes of the bytes, a row of UTF-8 text each.
  std::vector<std::string> Replayed(const std::string& bytes, const std::string& size = "80x24") {
    const TRunResult run = RunProgram({(BinDir() / "tavlin-replay").string(), "--emulation", "ansi",
                                       "--encoding", Encoding, "--size", size},
                                      {}, milliseconds(30000), bytes);
    EXPECT_EQ(run.Code, 0) << run.Err;
    std::vector<std::string> rows;
    std::istringstream in(run.Out);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }
  // Sends the bytes and waits until the picture passes the check.
  using TCheck = std::function<std::vector<std::string>(const TImage&)>;
  TImage ShowAndCheck(const std::string& bytes, const std::string& label, const TCheck& check) {
    EXPECT_TRUE(Pty.WriteAll(bytes));
    std::vector<std::string> problems;
    TImage shot;
    WaitUntil(
        [&] {
          shot = Shot(label);
          problems = check(shot);
          return problems.empty();
        },
        Patience, milliseconds(200));
    EXPECT_TRUE(problems.empty()) << label << ":" << Joined(problems);
    return shot;
  }
  std::string Encoded(const std::vector<std::string>& lines) const {
    const auto encoding = ParseHostEncoding(Encoding);
    std::string out = "\x1b[H\x1b[2J";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::u32string text;
      for (std::size_t p = 0; p < lines[i].size();) text += NextCodePoint(lines[i], p).value_or(U'?');
      MakeHostEncoder(*encoding)->Encode(text, out);
      if (i + 1 < lines.size()) out += "\r\n";
    }
    return out;
  }

  TTempDir Tmp{"cells-e2e"};
  TDesktop X;
  TPty Pty;
  std::unique_ptr<TTavlinRun> Tavlin;
  unsigned long Main = 0;
  TCellGeometry G;
  std::string Encoding;
  int Shots = 0;
};

struct TEncodedScreen {
  const char* Encoding;
  std::vector<std::string> Lines;
};

class EncodedScreenE2E : public CellScreenE2E, public ::testing::WithParamInterface<TEncodedScreen> {};

// The host's text decoded as the encoding says and drawn a character in the cells its width gives:
// the replay of the bytes is the text itself, and the picture holds it cell by cell.
TEST_P(EncodedScreenE2E, TheScreenShowsTheDecodedTextCellByCell) {
  const TEncodedScreen& screen = GetParam();
  ASSERT_NO_FATAL_FAILURE(Start(screen.Encoding));
  const std::string bytes = Encoded(screen.Lines);
  const std::vector<std::string> rows = Replayed(bytes);
  ASSERT_EQ(rows, screen.Lines) << "decoded as sent";
  ShowAndCheck(bytes, screen.Encoding, [&](const TImage& shot) { return CellProblems(shot, G, rows, true); });
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, EncodedScreenE2E,
    ::testing::Values(
        TEncodedScreen{"gbk",
                       {"GBK: 中文 编码 堃 镕 喆 玥", "x繁體字也在 GBK 裡: 臺灣 體",
                        "ＡＢＣ 全角 ａｂｃ 〇 ← →", "ASCII 0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"}},
        TEncodedScreen{"big5",
                       {"Big5: 正體中文 臺灣 體育", "x繁體中文測試: 這是一個畫面", "「引號」與標點，。、"}},
        TEncodedScreen{
            "utf-8",
            {"UTF-8: 中文 日本語 한국어", "x Ελληνικά Жизнь café", "emoji 😀 and 堃 體", "┌─┬─┐ ━━ ┃ ╋"}}),
    [](const ::testing::TestParamInfo<TEncodedScreen>& info) {
      std::string name = info.param.Encoding;
      name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
      return name;
    });

// A bulletin-board page (written for these tests): a coloured title bar, a menu in a box of DEC
// line-drawing characters placed by cursor addressing, the attributes, the 256-colour cube and
// direct colour, the 16 colours as backgrounds, GBK text, and an inverse status line.
TEST_F(CellScreenE2E, ABulletinBoardPageInColoursAndItsBoxAtTheirCells) {
  ASSERT_NO_FATAL_FAILURE(Start("gbk"));
  const std::string page = ReadFile(Fixture("bbs_page.gbk.ans")) + "\x1b[?25l";
  const std::vector<std::string> rows = Replayed(page);
  ASSERT_GE(rows.size(), 24u);
  ASSERT_NE(rows[2].find("┌────"), std::string::npos) << "line drawing decoded as box characters";
  // Row 10 holds underlined and struck text: only whether there is ink is compared there.
  ShowAndCheck(page, "bbs", [&](const TImage& shot) {
    std::vector<std::string> problems = CellProblems(shot, G, rows, false);
    const auto expect = [&](int row, int col, int cells, uint32_t rgb, const char* what) {
      const TRgb got = Background(shot, G, row, col, cells);
      if (!(got == Rgb(rgb)))
        problems.push_back(std::string(what) + " at row " + std::to_string(row) + " col " +
                           std::to_string(col) + ": " + Hex(got));
    };
    for (int col = 0; col < Cols; ++col)
      expect(0, col, 1, 0x0000EE, "the title bar's blue, to the end of the row");
    for (int i = 0; i < 36; ++i) {
      const int k = 16 + 6 * i;  // the cube's colour of each pair of cells
      const auto level = [](int v) { return v == 0 ? 0 : 55 + 40 * v; };
      const uint32_t rgb =
          (level((k - 16) / 36) << 16) | (level((k - 16) / 6 % 6) << 8) | level((k - 16) % 6);
      expect(12, 3 + 2 * i, 2, rgb, "a 256-colour background");
    }
    const uint32_t sixteen[8] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00,
                                 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5};
    for (int i = 0; i < 8; ++i) expect(14, 3 + 3 * i, 3, sixteen[i], "xterm's colour as a background");
    // The box's corner: the green of SGR 32 (deepened to read on the window's background), drawn as
    // lines of one colour.
    bool green = false;
    for (int y = G.Top + 2 * G.CharHeight; y < G.Top + 3 * G.CharHeight; ++y)
      for (int x = G.Left + 9 * G.CharWidth; x < G.Left + 10 * G.CharWidth; ++x) {
        const TRgb& p = shot.At(x, y);
        green |= p.G > p.R + 60 && p.G > p.B + 60;
      }
    if (!green) problems.push_back("the box's corner is not drawn in green");
    return problems;
  });
}

// vim editing a C file with syntax colours and line numbers, on the alternate screen of an
// xterm-256color terminal of 80 x 24, recorded once with script(1) and replayed here:
//   script -q -c "stty rows 24 cols 80; TERM=xterm-256color vim -u NONE -N -c 'syntax on' \
//     -c 'set number' -c 'set background=light' hello.c" vim.typescript
// with script's first line and everything from the ":q!" on cut off.
TEST_F(CellScreenE2E, AFullScreenProgramsRecordedOutputIsShownAsReplayed) {
  ASSERT_NO_FATAL_FAILURE(Start("utf-8"));
  const std::string recorded = ReadFile(Fixture("vim_hello_c.xterm-256color"));
  ASSERT_FALSE(recorded.empty());
  const std::vector<std::string> rows = Replayed(recorded);
  ASSERT_GE(rows.size(), 9u);
  ASSERT_NE(rows[4].find("中文字符"), std::string::npos);
  ShowAndCheck(recorded, "vim", [&](const TImage& shot) {
    std::vector<std::string> problems = CellProblems(shot, G, rows, false);
    // The line numbers in vim's colour 130 of the 256 (a brown, on the window's background).
    const TRgb number = Background(shot, G, 0, 2, 1);
    bool brown = false;
    for (int y = G.Top; y < G.Top + G.CharHeight; ++y)
      for (int x = G.Left + 2 * G.CharWidth; x < G.Left + 3 * G.CharWidth; ++x)
        brown |= !(shot.At(x, y) == number) && shot.At(x, y).R > shot.At(x, y).B + 60;
    if (!brown) problems.push_back("the line number is not drawn in vim's brown");
    return problems;
  });
  ASSERT_TRUE(Tavlin->Process().Running());
}

// A larger window: the screen takes the cells that fit, the host finds them where the cursor
// stops at the far corner, and what it writes there shows at the window's last cell.
TEST_F(CellScreenE2E, AResizedWindowGivesTheScreenTheCellsThatFit) {
  ASSERT_NO_FATAL_FAILURE(Start("utf-8"));
  const int cols = 100, rows = 30;
  // The frame grows by the cells wanted; whatever else it holds (menu, bars, status) stays.
  const std::string geometry = X.XdoOutput({"getwindowgeometry", std::to_string(Main)});
  int width = 0, height = 0;
  ASSERT_EQ(
      std::sscanf(geometry.substr(geometry.find("Geometry:")).c_str(), "Geometry: %dx%d", &width, &height), 2)
      << geometry;
  ASSERT_TRUE(X.Xdo({"windowsize", std::to_string(Main), std::to_string(width + (cols - Cols) * G.CharWidth),
                     std::to_string(height + (rows - Rows) * G.CharHeight)}));
  std::string answer;
  ASSERT_TRUE(WaitUntil(
      [&] {
        Pty.ClearReceived();
        Pty.WriteAll("\x1b[999;999H\x1b[6n");
        Pty.WaitFor("R", milliseconds(500));
        answer = Pty.Received();
        return answer == "\x1b[" + std::to_string(rows) + ";" + std::to_string(cols) + "R";
      },
      Patience, milliseconds(200)))
      << "the cursor stopped at " << answer.substr(answer.find('[') + 1);
  TCellGeometry big = G;
  big.Rows = rows;
  const TImage shot = ShowAndCheck("\x1b[2J\x1b[HA\x1b[999;999HZ", "resized", [&](const TImage& shot) {
    std::vector<std::string> problems;
    if (shot.Width < big.Left + cols * big.CharWidth || shot.Height < big.Top + rows * big.CharHeight)
      return std::vector<std::string>{"the window is " + std::to_string(shot.Width) + " x " +
                                      std::to_string(shot.Height)};
    if (Uniform(shot, big, 0, 0, 1)) problems.push_back("no A at the top left");
    if (Uniform(shot, big, rows - 1, cols - 1, 1)) problems.push_back("no Z at the last cell");
    if (!Uniform(shot, big, rows - 1, cols - 2, 1)) problems.push_back("ink before the last cell");
    return problems;
  });
  (void)shot;
}

}  // namespace
}  // namespace tavlin::testing

// Golden screens at the terminal seam: byte streams in, through ITerminal alone; the 60 rows, their
// inverse spans, the cursor and the damage out. Another emulation behind the seam gets the same
// kind of table.
#include "core/terminal_seam.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/cell_terminal.h"
#include "core/host_encoding.h"
#include "core/hz_terminal.h"

namespace tavlin {
namespace {

struct TQuietBell final : TBell {
  int Beeps = 0;
  void MessageBeep(unsigned) override { ++Beeps; }
};

struct TNoWindow final : TTermRequests {
  void ScrollScreenUp() override {}
  void RepaintErased() override {}
  void ScrollToCursor() override { ++Follows; }
  int Follows = 0;
};

// A row as the golden tables write it: its text, then each span as [start,end) ("[3,-1)" open).
std::string RowImage(const TTermRow& row) {
  std::string image(row.Bytes);
  for (const TInverseSpan& span : row.Spans)
    image += " [" + std::to_string(span.StartCol) + "," + std::to_string(span.EndCol) + ")";
  return image;
}

struct TGolden {
  const char* Name;
  std::string Stream;
  std::map<int, std::string> Rows;  // every row not named is empty, without spans
  int CursorRow, CursorCol;
  std::vector<int> Changed;  // the rows the stream damaged
};

std::string Lines(int from, int to) {
  std::string s;
  for (int i = from; i <= to; ++i) s += std::to_string(i) + (i < to ? "\r\n" : "");
  return s;
}

std::map<int, std::string> NumberedRows(int first) {
  std::map<int, std::string> rows;
  for (int row = 0; row < ScreenRows; ++row) rows[row] = std::to_string(first + row);
  return rows;
}

std::vector<int> AllRows() {
  std::vector<int> rows;
  for (int row = 0; row < ScreenRows; ++row) rows.push_back(row);
  return rows;
}

TEST(TerminalSeam, GoldenScreens) {
  const std::vector<TGolden> cases = {
      {"text", "hello", {{0, "hello"}}, 0, 5, {0}},
      // A line feed opens a line below the cursor's: the rows beneath it move down, all damaged.
      {"lines", "one\r\ntwo\r\nthree", {{0, "one"}, {1, "two"}, {2, "three"}}, 2, 5, AllRows()},
      {"line feed keeps the column", "ab\ncd", {{0, "ab"}, {1, "  cd"}}, 1, 4, AllRows()},
      {"cursor position", "\x1b[3;5Hxy", {{2, "    xy"}}, 2, 6, {2}},
      {"inverse span", "\x1b[7mab\x1b[0mc", {{0, "abc [0,2)"}}, 0, 3, {0}},
      {"span left open", "x\x1b[7myz", {{0, "xyz [1,-1)"}}, 0, 3, {0}},
      {"erase to end of line", "abcdef\x1b[1;3H\x1b[K", {{0, "ab"}}, 0, 2, {0}},
      {"erase display", "abc\r\ndef\x1b[2Jg", {{1, "   g"}}, 1, 4, AllRows()},
      {"HZ kept as received", "~{<:~}", {{0, "~{<:~}"}}, 0, 6, {0}},
      {"no wrap at column 80", std::string(85, 'x'), {{0, std::string(80, 'x')}}, 0, 80, {0}},
      {"sixty-one lines scroll one off", Lines(1, 61), NumberedRows(2), 59, 2, AllRows()},
  };
  for (const TGolden& c : cases) {
    SCOPED_TRACE(c.Name);
    TQuietBell bell;
    TTermModes modes;
    TNoWindow window;
    THzTerminal hz(bell, modes, window, nullptr);
    ITerminal& terminal = hz;
    terminal.TakeDamage();
    terminal.Receive(reinterpret_cast<const Byte*>(c.Stream.data()), c.Stream.size());
    ASSERT_EQ(terminal.Rows(), 60);
    ASSERT_EQ(terminal.Cols(), 80);
    std::vector<int> changed;
    for (int row = 0; row < terminal.Rows(); ++row) {
      const auto it = c.Rows.find(row);
      EXPECT_EQ(RowImage(terminal.Row(row)), it == c.Rows.end() ? "" : it->second) << "row " << row;
      EXPECT_FALSE(terminal.Row(row).HasCells());
      if (terminal.Changed(row)) changed.push_back(row);
    }
    EXPECT_EQ(terminal.CursorRow(), c.CursorRow);
    EXPECT_EQ(terminal.CursorCol(), c.CursorCol);
    EXPECT_EQ(changed, c.Changed);
    terminal.TakeDamage();
    for (int row = 0; row < terminal.Rows(); ++row) EXPECT_FALSE(terminal.Changed(row)) << "row " << row;
  }
}

// A row of cells as the golden tables write it: its characters in UTF-8 up to the last one that is
// not a blank, a wide character's right half left out, then "*" after each cell drawn inverse.
std::string CellRowImage(const TTermRow& row) {
  std::string image;
  std::size_t shown = 0;
  for (const TCell& cell : row.Cells) {
    if (cell.Width == TCellWidth::WideRight) continue;
    const char32_t c = cell.Ch;
    if (c < 0x80) {
      image += static_cast<char>(c);
    } else if (c < 0x800) {
      image += static_cast<char>(0xC0 | (c >> 6));
      image += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      image += static_cast<char>(0xE0 | (c >> 12));
      image += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      image += static_cast<char>(0x80 | (c & 0x3F));
    }
    if (cell.Flags & CellInverse) image += '*';
    if (c != U' ' || (cell.Flags & CellInverse)) shown = image.size();
  }
  image.resize(shown);
  return image;
}

// The ANSI emulation behind the same seam: the same kind of table, its rows read as cells, on a
// screen of the size asked for (UTF-8 from the host).
TEST(TerminalSeam, GoldenScreensOfTheCellEmulation) {
  const std::vector<TGolden> cases = {
      {"text", "hello", {{0, "hello"}}, 0, 5, {0}},
      {"lines", "one\r\ntwo", {{0, "one"}, {1, "two"}}, 1, 3, {0, 1}},
      {"cursor position", "\x1b[3;5Hxy", {{2, "    xy"}}, 2, 6, {2}},
      {"inverse", "\x1b[7mab\x1b[0mc", {{0, "a*b*c"}}, 0, 3, {0}},
      {"wide characters", "\xe4\xbd\xa0\xe5\xa5\xbd", {{0, "\xe4\xbd\xa0\xe5\xa5\xbd"}}, 0, 4, {0}},
      {"erase display", "abc\x1b[2J", {}, 0, 3, {0, 1, 2, 3}},
  };
  for (const TGolden& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<THostDecoder> decoder = MakeHostDecoder(THostEncoding::Utf8);
    TNoWindow window;
    TCellTerminal cells(*decoder, window, 40, 4);
    ITerminal& terminal = cells;
    terminal.TakeDamage();
    terminal.Receive(reinterpret_cast<const Byte*>(c.Stream.data()), c.Stream.size());
    ASSERT_EQ(terminal.Rows(), 4);
    ASSERT_EQ(terminal.Cols(), 40);
    std::vector<int> changed;
    for (int row = 0; row < terminal.Rows(); ++row) {
      ASSERT_TRUE(terminal.Row(row).HasCells());
      const auto it = c.Rows.find(row);
      EXPECT_EQ(CellRowImage(terminal.Row(row)), it == c.Rows.end() ? "" : it->second) << "row " << row;
      if (terminal.Changed(row)) changed.push_back(row);
    }
    EXPECT_EQ(terminal.CursorRow(), c.CursorRow);
    EXPECT_EQ(terminal.CursorCol(), c.CursorCol);
    EXPECT_EQ(changed, c.Changed);
    EXPECT_EQ(window.Follows, 1) << "the view follows the cursor once a piece";
    terminal.TakeDamage();
    for (int row = 0; row < terminal.Rows(); ++row) EXPECT_FALSE(terminal.Changed(row)) << "row " << row;
  }
}

// A row's bytes end in a NUL, so the readers that want a C string (Copy, History) take them as
// they are.
TEST(TerminalSeam, RowBytesEndInANul) {
  TQuietBell bell;
  TTermModes modes;
  TNoWindow window;
  THzTerminal hz(bell, modes, window, nullptr);
  const std::string text(80, 'q');
  hz.Receive(reinterpret_cast<const Byte*>(text.data()), text.size());
  const TTermRow row = static_cast<const ITerminal&>(hz).Row(0);
  ASSERT_EQ(row.Bytes.size(), 80u);
  EXPECT_EQ(row.Bytes.data()[80], '\0');
}

}  // namespace
}  // namespace tavlin

// The cell storage and its text: the width table against glibc, wide halves kept whole, and a row's
// text as UTF-8 without half characters.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>

#include "core/cell_screen.h"
#include "core/cell_text.h"
#include "core/char_width.h"
#include "tests/core/ansi_fixture.h"

namespace tavlin::testing {
namespace {

TEST(AnsiCharWidth, AgreesWithGlibcForEveryCodePoint) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  int wrong = 0;
  for (char32_t c = 0xA0; c < 0x110000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const int w = wcwidth(static_cast<wchar_t>(c));
    const int expected = w == 2 ? 2 : w == 0 ? 0 : 1;
    if (CharWidth(c) != expected && ++wrong < 10)
      ADD_FAILURE() << std::hex << "U+" << static_cast<uint32_t>(c);
  }
  EXPECT_EQ(wrong, 0);
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(CharWidth(U'A'), 1);
  EXPECT_EQ(CharWidth(U'\u4E2D'), 2);      // CJK
  EXPECT_EQ(CharWidth(U'\uFF21'), 2);      // full-width Latin
  EXPECT_EQ(CharWidth(U'\U0001F600'), 2);  // emoji
  EXPECT_EQ(CharWidth(U'\u0301'), 0);      // combining acute
  EXPECT_EQ(CharWidth(U'\u2500'), 1);      // box drawing: ambiguous, narrow
  EXPECT_EQ(CharWidth(U'\U000E0001'), 0);  // language tag
  EXPECT_EQ(CharWidth(U'\U0010FFFD'), 1);  // private use
}

TEST(AnsiCells, PutKeepsWideCharactersWhole) {
  TCellScreen s(6, 1);
  const TCell blank = TCell::Blank({});
  auto wide = [](char32_t c) { return TCell{c, 0, 0, 0, TCellWidth::Wide}; };
  s.Put(0, 0, wide(U'\u4E2D'));
  s.Put(0, 2, wide(U'\u6587'));
  s.Put(0, 1, wide(U'\u5B57'));  // over the right half of one and the left of the other
  EXPECT_EQ(CellRowText(s.Row(0)), " \u5B57");
  EXPECT_EQ(s.At(0, 3).Width, TCellWidth::Narrow);
  s.Erase(0, 2, 3, blank);  // the right half of 字: the whole character goes
  EXPECT_EQ(CellRowText(s.Row(0)), "");
  s.Put(0, 4, wide(U'\u4E2D'));
  s.InsertCells(0, 0, 1, blank);  // pushed past the end: its left half is not left behind
  EXPECT_EQ(s.At(0, 5).Width, TCellWidth::Narrow);
  EXPECT_EQ(s.At(0, 5).Ch, U' ');
}

TEST(AnsiCells, ScrollMovesRowsAndHandsTopLinesOver) {
  TCellScreen s(3, 4);
  std::vector<std::string> off;
  s.SetScrolledOff([&](std::span<const TCell> row) { off.push_back(CellRowText(row)); });
  for (int r = 0; r < 4; ++r) s.Put(r, 0, TCell{static_cast<char32_t>('a' + r)});
  s.ScrollUp(1, 3, 1, TCell::Blank({}));
  EXPECT_TRUE(off.empty());
  s.ScrollUp(0, 3, 2, TCell::Blank({}));
  EXPECT_EQ(off, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(CellRowText(s.Row(0)), "d");
  s.ScrollDown(0, 3, 9, TCell::Blank({}));  // more than the region: all blank
  for (int r = 0; r < 4; ++r) EXPECT_EQ(CellRowText(s.Row(r)), "");
}

TEST(AnsiCellText, NoHalfCharacters) {
  TAnsiFixture f;
  f.Feed(
      "a\xe4\xb8\xad"
      "b\xf0\x9f\x98\x80  ");
  const auto row = f.Term.Screen().Row(0);
  EXPECT_EQ(CellRowText(row),
            "a\xe4\xb8\xad"
            "b\xf0\x9f\x98\x80");
  EXPECT_EQ(CellRowText(row, 2, 3), "\xe4\xb8\xad");   // starts on the right half
  EXPECT_EQ(CellRowText(row, 0, 2), "a\xe4\xb8\xad");  // ends on the left half
  EXPECT_EQ(CellRowText(row, 4, 5), "\xf0\x9f\x98\x80");
  EXPECT_EQ(CellRowText(row, 0, 10, false),
            "a\xe4\xb8\xad"
            "b\xf0\x9f\x98\x80    ");
  EXPECT_EQ(CellRowText(row, 7, 3), "");
}

}  // namespace
}  // namespace tavlin::testing

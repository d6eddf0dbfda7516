// The ANSI cells' colours: xterm's palette, a cell's flags turned into the colours and strokes it
// is drawn in, and the indexed colours kept readable on the window's own background.
#include <gtest/gtest.h>

#include "app/cell_palette.h"

namespace tavlin {
namespace {

// Text colour first, then background; the names go by the background.
constexpr TWindowColors White{0x000000, 0xFFFFFF};
constexpr TWindowColors Black{0xD0D0D0, 0x000000};

TEST(CellPaletteTest, XtermsColoursByIndex) {
  struct TCase {
    int Index;
    uint32_t Rgb;
  };
  // Samples from each part of the palette. From 16 the index is 16 + 36r + 6g + b with levels 0 to
  // 5, so 196 is full red (16 + 36 * 5). From 232 the greys rise by 10 from 8: 244 is 8 + 12 * 10
  // = 128, or 0x80.
  const TCase cases[] = {
      {0, 0x000000},   {1, 0xCD0000},   {4, 0x0000EE},   {7, 0xE5E5E5},   {8, 0x7F7F7F},   {12, 0x5C5CFF},
      {15, 0xFFFFFF},  {16, 0x000000},  {17, 0x00005F},  {21, 0x0000FF},  {22, 0x005F00},  {52, 0x5F0000},
      {196, 0xFF0000}, {231, 0xFFFFFF}, {232, 0x080808}, {244, 0x808080}, {255, 0xEEEEEE},
  };
  for (const TCase& c : cases) EXPECT_EQ(TCellPalette::Xterm(c.Index), c.Rgb) << c.Index;
}

TEST(CellPaletteTest, FlagsAndColoursToTheStyleDrawn) {
  const TCellPalette palette(Black);
  // Most cases put these on a background of the cell's own, where indexed colours stay exact; on
  // the window's background the readability adjustment could change the expected values.
  const uint32_t red = TCellColor::Indexed(1), blue = TCellColor::Indexed(4);
  struct TCase {
    const char* What;
    uint32_t Fg, Bg;
    uint16_t Flags;
    TCellStyle Want;
  };
  // Bold turns index 1 into 9, hence 0xFF0000. Dim halves 200, 100, 0 towards black into 100, 50,
  // 0, which is 0x643200. Inverse with invisible fixes the order: the swap comes first, so the
  // cell is all red; hiding the text before swapping would leave it all blue.
  const TCase cases[] = {
      {"defaults are the window's", TCellColor::Default, TCellColor::Default, 0, {0xD0D0D0, 0x000000, 0}},
      {"indexed on indexed", red, blue, 0, {0xCD0000, 0x0000EE, 0}},
      {"direct colour", TCellColor::Rgb(1, 2, 3), TCellColor::Rgb(250, 251, 252), 0, {0x010203, 0xFAFBFC, 0}},
      {"bold brightens 0 to 7", red, blue, CellBold, {0xFF0000, 0x0000EE, StrokeBold}},
      {"bold leaves 8 to 255", TCellColor::Indexed(196), blue, CellBold, {0xFF0000, 0x0000EE, StrokeBold}},
      {"bold leaves direct colour",
       TCellColor::Rgb(1, 2, 3),
       blue,
       CellBold,
       {0x010203, 0x0000EE, StrokeBold}},
      {"bold default stays the text colour",
       TCellColor::Default,
       blue,
       CellBold,
       {0xD0D0D0, 0x0000EE, StrokeBold}},
      {"inverse swaps", red, blue, CellInverse, {0x0000EE, 0xCD0000, 0}},
      {"inverse of the defaults",
       TCellColor::Default,
       TCellColor::Default,
       CellInverse,
       {0x000000, 0xD0D0D0, 0}},
      {"dim is half way to the background",
       TCellColor::Rgb(200, 100, 0),
       TCellColor::Rgb(0, 0, 0),
       CellDim,
       {0x643200, 0x000000, 0}},
      {"invisible is the background, no strokes",
       red,
       blue,
       CellInvisible | CellUnderline,
       {0x0000EE, 0x0000EE, 0}},
      {"inverse and invisible", red, blue, CellInverse | CellInvisible, {0xCD0000, 0xCD0000, 0}},
      {"blink is drawn steady", red, blue, CellBlink, {0xCD0000, 0x0000EE, 0}},
      {"strokes",
       red,
       blue,
       CellItalic | CellUnderline | CellDoubleUnderline | CellStrike,
       {0xCD0000, 0x0000EE, StrokeItalic | StrokeUnderline | StrokeDoubleUnderline | StrokeStrike}},
  };
  // The fields are compared one by one so that a failure shows which of them is off, under the
  // case's name.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const TCellStyle got = palette.Style(c.Fg, c.Bg, c.Flags);
    EXPECT_EQ(got.Fg, c.Want.Fg);
    EXPECT_EQ(got.Bg, c.Want.Bg);
    EXPECT_EQ(got.Strokes, c.Want.Strokes);
  }
}

// Runs all 256 indexes against both windows, since dark colours are hard to read on black and
// light ones on white. TCellColor::Default as the background is what asks for the adjustment.
TEST(CellPaletteTest, IndexedTextOnTheWindowReadsAndKeepsItsColourElsewhere) {
  for (const TWindowColors window : {White, Black}) {
    const TCellPalette palette(window);
    for (int i = 0; i < 256; ++i) {
      SCOPED_TRACE(i);
      const TCellStyle onWindow =
          palette.Style(TCellColor::Indexed(static_cast<uint8_t>(i)), TCellColor::Default, 0);
      EXPECT_GE(TCellPalette::Contrast(onWindow.Fg, window.Background), TCellPalette::LeastContrast);
      // A colour that reads already is left as xterm has it.
      if (TCellPalette::Contrast(TCellPalette::Xterm(i), window.Background) >= TCellPalette::LeastContrast)
        EXPECT_EQ(onWindow.Fg, TCellPalette::Xterm(i));
      // On a background of the cell's own the colour is exact, even where it does not read.
      const TCellStyle onOwn =
          palette.Style(TCellColor::Indexed(static_cast<uint8_t>(i)), TCellColor::Rgb(255, 255, 255), 0);
      // Index 15 is the extreme case: white on white, and still expected unchanged.
      EXPECT_EQ(onOwn.Fg, TCellPalette::Xterm(i));
    }
  }
  // xterm's yellow on a white window: deepened, still more red and green than blue.
  const uint32_t yellow = TCellPalette(White).OnWindow(3);
  EXPECT_NE(yellow, 0xCDCD00u);
  // Compares the green byte with the blue one. The margin of 0x40 makes a yellow that was merely
  // turned to grey fail, since its bytes would be about equal.
  EXPECT_GT((yellow >> 8) & 0xFF, (yellow & 0xFF) + 0x40);
}

}  // namespace
}  // namespace tavlin

/*
 * Turns a cell's colours and flags into the two colours and the strokes it is drawn with. The
 * constructor works out, once for the given window colours, a readable form of each of the 256
 * indexed colours; Style then only looks them up. That table serves just indexed text on the
 * default background, and other colours go through ColorOf unchanged.
 */
#include "app/cell_palette.h"

#include <algorithm>
#include <cmath>

namespace tavlin {

namespace {

constexpr std::array<uint32_t, 16> Sixteen = {
    0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
    0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

int Red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
uint32_t Pack(int r, int g, int b) {
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}
// from, moved a share (0 to 1) of the way to to.
uint32_t Mix(uint32_t from, uint32_t to, double share) {
  const auto mix = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
  return Pack(mix(Red(from), Red(to)), mix(Green(from), Green(to)), mix(Blue(from), Blue(to)));
}

// Undoes the sRGB curve of each channel and weighs the results; the weights add up to 1, so black
// gives 0 and white 1. Contrast adds 0.05 to both, which keeps the divisor above zero and makes
// white on black 1.05 / 0.05 = 21.
double Luminance(uint32_t c) {
  const auto channel = [](int v) {
    const double s = v / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(Red(c)) + 0.7152 * channel(Green(c)) + 0.0722 * channel(Blue(c));
}

uint32_t ColorOf(uint32_t c, uint32_t fallback) {
  if (TCellColor::IsIndexed(c)) return TCellPalette::Xterm(TCellColor::Index(c));
  if (TCellColor::IsRgb(c)) return c & 0xFFFFFFu;
  return fallback;
}

}  // namespace

uint32_t TCellPalette::Xterm(int index) {
  if (index < 16) return Sixteen[static_cast<std::size_t>(index)];
  if (index < 232) {
    // The 6 x 6 x 6 cube: levels 0, 95, 135, 175, 215, 255.
    const int k = index - 16;
    const auto level = [](int v) { return v == 0 ? 0 : 55 + 40 * v; };
    // Index 208 gives k = 192, so the levels are 5, 2 and 0: 255, 135, 0, or 0xFF8700.
    return Pack(level(k / 36), level(k / 6 % 6), level(k % 6));
  }
  const int grey = 8 + 10 * (index - 232);
  return Pack(grey, grey, grey);
}

double TCellPalette::Contrast(uint32_t a, uint32_t b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TCellPalette::TCellPalette(TWindowColors window) : Colors(window) {
  for (int i = 0; i < 256; ++i) {
    // Each step mixes from the exact colour, not from the last result, and step 20 is the window's
    // text itself, where the search ends even if that is still too faint. Yellow 0xFFFF00 on white
    // with black text stops at step 8 with 0x999900, a contrast of about 3.04.
    uint32_t c = Xterm(i);
    // Towards the window's text in small steps until it reads: the hue stays recognisable.
    for (int step = 1; step <= 20 && Contrast(c, Colors.Background) < LeastContrast; ++step)
      c = Mix(Xterm(i), Colors.Text, step / 20.0);
    Readable[static_cast<std::size_t>(i)] = c;
  }
}

TCellStyle TCellPalette::Style(uint32_t fg, uint32_t bg, uint16_t flags) const {
  // Done before the lookup below, so it is the brightened colour that gets checked for contrast:
  // bold 1 is looked up as 9.
  if ((flags & CellBold) && TCellColor::IsIndexed(fg) && TCellColor::Index(fg) < 8)
    fg = TCellColor::Indexed(static_cast<uint8_t>(TCellColor::Index(fg) + 8));
  const bool onWindow = bg == TCellColor::Default;
  TCellStyle style;
  style.Bg = ColorOf(bg, Colors.Background);
  style.Fg =
      onWindow && TCellColor::IsIndexed(fg) ? OnWindow(TCellColor::Index(fg)) : ColorOf(fg, Colors.Text);
  // The order counts: dim mixes towards the cell's own background before inverse swaps the two,
  // and invisible copies whichever background results.
  if (flags & CellDim) style.Fg = Mix(style.Fg, style.Bg, 0.5);
  if (flags & CellInverse) std::swap(style.Fg, style.Bg);
  if (flags & CellInvisible) style.Fg = style.Bg;
  if (flags & CellBold) style.Strokes |= StrokeBold;
  if (flags & CellItalic) style.Strokes |= StrokeItalic;
  if (flags & CellUnderline) style.Strokes |= StrokeUnderline;
  if (flags & CellDoubleUnderline) style.Strokes |= StrokeDoubleUnderline;
  if (flags & CellStrike) style.Strokes |= StrokeStrike;
  // Cleared last, or an underline or strike set above would still be drawn on an invisible cell.
  if (flags & CellInvisible) style.Strokes = 0;
  return style;
}

}  // namespace tavlin

#pragma once
// The colours of the ANSI emulation's cells: xterm's 16 colours, its 256-colour cube and grey ramp,
// and direct RGB, turned with a cell's flags into the style a run of cells is drawn in. The default
// colours are the window's own. On the window's background an indexed colour too faint to read
// there (xterm's yellow or white on a white window) is deepened towards the window's text until it
// reads; a cell with a background of its own keeps the exact colour.
#include <array>
#include <cstdint>

#include "core/cell_screen.h"
#include "platform/device_context.h"

namespace tavlin {

class TCellPalette {
 public:
  explicit TCellPalette(TWindowColors window = {});

  const TWindowColors& Window() const { return Colors; }
  // Colour index (0 to 255) as xterm shows it, 0xRRGGBB.
  static uint32_t Xterm(int index);
  // What an indexed foreground becomes on the window's background.
  uint32_t OnWindow(int index) const { return Readable[static_cast<std::size_t>(index)]; }

  // The style of a cell: bold brightens colours 0 to 7 and is drawn bold; dim mixes the text half
  // way to its background; inverse swaps the two; invisible draws the text in the background;
  // blink is drawn steady, as the cell is without it.
  TCellStyle Style(uint32_t fg, uint32_t bg, uint16_t flags) const;
  TCellStyle Style(const TCell& cell) const { return Style(cell.Fg, cell.Bg, cell.Flags); }

  // The contrast of two colours as WCAG measures it, 1 to 21; the least kept on the window: 3.
  static double Contrast(uint32_t a, uint32_t b);
  static constexpr double LeastContrast = 3.0;

 private:
  TWindowColors Colors;
  std::array<uint32_t, 256> Readable{};
};

}  // namespace tavlin

#pragma once
// The device context a paint step draws with: a font made from a logical-font record, text in
// character cells, inverted rectangles, and an origin the scroller moves.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/bytes.h"

namespace tavlin {

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

// The logical-font record: what the font enumeration reports and CreateFontIndirect takes.
struct TLogFont {
  int Height = 0;  // pixels
  int Width = 0;   // average character width, pixels
  int Weight = 400;
  bool FixedPitch = true;
  std::string FaceName;
  int PixelSize = 0;  // the size the face was asked at; 0: not told
  friend bool operator==(const TLogFont&, const TLogFont&) = default;
};

// How a run of cells is drawn: its two colours as 0xRRGGBB, already resolved from the emulation's
// attributes (inverse, dim and invisible are colours by then), and the strokes of its glyphs.
enum TCellStroke : uint8_t {
  StrokeBold = 1 << 0,
  StrokeItalic = 1 << 1,
  StrokeUnderline = 1 << 2,
  StrokeDoubleUnderline = 1 << 3,
  StrokeStrike = 1 << 4,
};
struct TCellStyle {
  uint32_t Fg = 0x000000;
  uint32_t Bg = 0xFFFFFF;
  uint8_t Strokes = 0;
  friend bool operator==(const TCellStyle&, const TCellStyle&) = default;
};
// The window's own text and background colours, 0xRRGGBB: what the default colours stand for.
struct TWindowColors {
  uint32_t Text = 0x000000;
  uint32_t Background = 0xFFFFFF;
  friend bool operator==(const TWindowColors&, const TWindowColors&) = default;
};

using TFontHandle = int;  // 0 means none
using TEnumFontsProc = std::function<void(const TLogFont&)>;

class IDeviceContext {
 public:
  virtual ~IDeviceContext() = default;

  // Reports each available font of the face, one after another.
  virtual void EnumFonts(std::string_view faceName, const TEnumFontsProc& proc) = 0;
  virtual TFontHandle CreateFontIndirect(const TLogFont& font) = 0;
  // Selects the font and returns the one selected before.
  virtual TFontHandle SelectObject(TFontHandle font) = 0;
  virtual void DeleteObject(TFontHandle font) = 0;

  // Moves the origin: a point (x, y) of the drawing lands at (x - orgX, y - orgY) on the window.
  virtual void SetWindowOrg(int orgX, int orgY) = 0;

  // Single-byte text in the selected font, one cell per byte, cells painted whole.
  virtual void TextOut(int x, int y, const Byte* text, int count) = 0;
  virtual void InvertRect(const TRect& rect) = 0;
  // The Chinese text drawer's contract (see platform/chinese_text.h).
  virtual int ChnTextOut(int x, int y, const Byte* text, int count) = 0;

  // Unicode text in cells of the selected font from (x, y): each character takes cellWidth cells
  // (1, or 2 for a wide one), all in one style, every cell painted whole. A character no font has
  // shows as a box.
  virtual void DrawCells(int x, int y, std::u32string_view text, const TCellStyle& style, int cellWidth) = 0;
  virtual TWindowColors WindowColors() const = 0;
};

}  // namespace tavlin

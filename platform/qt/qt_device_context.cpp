/*
 * Paints terminal text into a QImage from cells rendered beforehand, and keeps those cells per
 * font so that later paints can use them again. A drawing call finds the glyph set of the selected
 * font, turns its logical position into device pixels, rejects what lies outside the clip's
 * bounds, and then writes pixels box by box through a table of row pointers. That table lets the
 * image be used as a ring of rows, so a scroll can move the top row instead of the pixels. Each
 * write also notes the rows it reached, which are merged at the end into the region that changed.
 * A font must be selected before the text that uses it, or the terminal's own font is taken.
 */
#include "platform/qt/qt_device_context.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/qt/qt_fonts.h"

namespace tavlin {

TChineseTextDrawer& TQtDrawerCache::For(const TLogFont& font) {
  // A font seen for the first time gets an empty entry here, which is filled just below; later
  // calls with the same key return the same drawer.
  auto& drawer = Drawers[KeyOf(font)];
  if (!drawer)
    drawer =
        std::make_unique<TChineseTextDrawer>(FontFromLog(font), ChineseFont(), std::max(1, font.Width),
                                             std::max(1, font.Height + 4), DeviceRatio, Text, Background);
  return *drawer;
}

TQtCellGlyphs& TQtDrawerCache::CellsFor(const TLogFont& font) {
  auto& cells = CellGlyphs[KeyOf(font)];
  if (!cells) {
    cells = std::make_unique<TQtCellGlyphs>(FontFromLog(font), ChineseFont(), std::max(1, font.Width),
                                            std::max(1, font.Height + 4), DeviceRatio);
    NewCells = true;
  }
  return *cells;
}

bool TQtDrawerCache::WarmUp(const TLogFont& font, int count) {
  // The byte drawer is warmed first, and the Unicode cells get their turn only once it has nothing
  // left. True means that there is more to take, so the caller can go on calling while idle.
  if (For(font).WarmUp(count)) return true;
  // Only for a font whose cells are drawn: an HZ session never pays for them.
  auto it = CellGlyphs.find(KeyOf(font));
  return it != CellGlyphs.end() && it->second->WarmUp(count);
}

void TQtDrawerCache::SetRatio(double ratio) {
  // Cells are rendered for one ratio, so a change makes them all useless, while an unchanged ratio
  // must not throw them away.
  if (ratio == DeviceRatio) return;
  DeviceRatio = ratio;
  Clear();
}

TQtDeviceContext::TQtDeviceContext(QImage& image, const QRegion& clip, TQtDrawerCache& drawers, int topRow)
    : Image(image), Drawers(drawers) {
  const QRegion inside = clip.intersected(image.rect());
  // QRect's right and bottom are the last pixel inside, hence the + 1: boxes here are half open,
  // so a width is simply R - L. A rectangle at 0 that is 8 wide has right() 7 and becomes 0 to 8.
  for (const QRect& r : inside) Clip.push_back(TBox{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  const QRect bounds = inside.boundingRect();
  Bounds =
      bounds.isEmpty() ? TBox{} : TBox{bounds.left(), bounds.top(), bounds.right() + 1, bounds.bottom() + 1};
  // One detach for the whole paint; the cells are then written through the raw pixels.
  Bits = image.isNull() ? nullptr : image.bits();
  Line = image.bytesPerLine();
  Rows = image.height();
  // Brings any top row, negative ones too, into 0 to Rows - 1: with 10 rows, -3 % 10 is -3, plus
  // 10 is 7.
  Top = Rows > 0 ? ((topRow % Rows) + Rows) % Rows : 0;
  // A null image leaves the table empty. Its rect is empty as well, so Clip holds no box and the
  // drawing loops never ask for a row.
  if (Bits) {
    Lines.resize(static_cast<size_t>(Rows));
    for (int y = 0; y < Rows; ++y)
      Lines[static_cast<size_t>(y)] = Bits + static_cast<qsizetype>((y + Top) % Rows) * Line;
  }
}

void TQtDeviceContext::EnumFonts(std::string_view faceName, const TEnumFontsProc& proc) {
  for (const TQtFont& f :
       EnumerateFixedFonts(QString::fromUtf8(faceName.data(), static_cast<int>(faceName.size()))))
    proc(f.Log);
}

TFontHandle TQtDeviceContext::CreateFontIndirect(const TLogFont& font) {
  Fonts[NextFont] = font;
  return NextFont++;
}

TFontHandle TQtDeviceContext::SelectObject(TFontHandle font) {
  const TFontHandle before = Selected;
  Selected = font;
  // Both pointers belong to the font selected before. They are looked up again at the next draw,
  // so selecting a font without drawing costs no rendering.
  Current = nullptr;
  CurrentCells = nullptr;
  return before;
}

void TQtDeviceContext::DeleteObject(TFontHandle font) {
  // The selected font stays, since drawing still looks it up by its handle.
  if (font != Selected) Fonts.erase(font);
}

void TQtDeviceContext::SetWindowOrg(int orgX, int orgY) {
  OrgX = orgX;
  OrgY = orgY;
}

const TLogFont& TQtDeviceContext::SelectedFont() const {
  auto it = Fonts.find(Selected);
  // Without a font of its own selected, the device context draws in the terminal's.
  return it != Fonts.end() ? it->second : TerminalFont();
}

TChineseTextDrawer& TQtDeviceContext::Drawer() {
  if (!Current) Current = &Drawers.For(SelectedFont());
  return *Current;
}

TQtCellGlyphs& TQtDeviceContext::CellGlyphs() {
  if (!CurrentCells) CurrentCells = &Drawers.CellsFor(SelectedFont());
  return *CurrentCells;
}

bool TQtDeviceContext::Visible(int l, int t, int r, int b) const {
  // Edges that only meet do not overlap: with bounds starting at 8, a cell from 0 to 8 is not
  // visible.
  return l < Bounds.R && r > Bounds.L && t < Bounds.B && b > Bounds.T;
}

// Device coordinates, the origin already taken off.
void TQtDeviceContext::Blit(const TChineseTextDrawer::TCellPixels& cell, int x, int y, int w, int h) {
  if (!Visible(x, y, x + w, y + h)) return;
  ++CellsDrawn;
  const uchar* bits = cell.Bits;
  const qsizetype cellLine = cell.Line;
  for (const TBox& c : Clip) {
    const int l = std::max(x, c.L), r = std::min(x + w, c.R);
    const int t = std::max(y, c.T), b = std::min(y + h, c.B);
    if (l >= r || t >= b) continue;
    Touch(t, b);
    const size_t bytes = static_cast<size_t>(r - l) * 4;
    // Skips the part of the cell that the clip cuts off, at 4 bytes a pixel: for a cell at x 16
    // and a box starting at 20, copying begins 16 bytes into the cell's row.
    const uchar* src = bits + (t - y) * cellLine + (l - x) * 4;
    const int offset = l * 4;
    if (bytes == 32) {
      // The usual whole cell of 8 pixels: a copy of fixed size the compiler does inline.
      for (int row = t; row < b; ++row, src += cellLine) std::memcpy(Row(row) + offset, src, 32);
    } else if (bytes == 64) {
      // The usual pair.
      for (int row = t; row < b; ++row, src += cellLine) std::memcpy(Row(row) + offset, src, 64);
    } else {
      for (int row = t; row < b; ++row, src += cellLine) std::memcpy(Row(row) + offset, src, bytes);
    }
  }
}

void TQtDeviceContext::Fill(int x, int y, int w, int h, uint32_t pixel) {
  if (!Visible(x, y, x + w, y + h)) return;
  for (const TBox& c : Clip) {
    const int l = std::max(x, c.L), r = std::min(x + w, c.R);
    const int t = std::max(y, c.T), b = std::min(y + h, c.B);
    if (l >= r || t >= b) continue;
    Touch(t, b);
    for (int row = t; row < b; ++row) std::fill_n(reinterpret_cast<uint32_t*>(Row(row)) + l, r - l, pixel);
  }
}

// Text in cells: blank cells in runs are one fill, the rest blits of cached cells. The whole row
// is skipped when it lies outside what is being painted.
void TQtDeviceContext::Cells(int x, int y, const Byte* text, int count, bool pairs) {
  TChineseTextDrawer& d = Drawer();
  const int cw = d.ScaleX().Device, ch = d.ScaleY().Device;
  const int left = DeviceX(d, x), top = DeviceY(d, y);
  if (count <= 0 || !Visible(left, top, left + count * cw, top + ch)) return;
  const uint32_t background = Drawers.Background.rgb();
  int blankFrom = -1;
  // Closes the open run of blanks just before cell end. It has to run before each glyph and once
  // after the loop, or trailing blanks would keep their old pixels. With blanks in cells 2 to 4
  // and a letter in 5, flush(5) fills three cells.
  auto flush = [&](int end) {
    if (blankFrom < 0) return;
    Fill(left + blankFrom * cw, top, (end - blankFrom) * cw, ch, background);
    CellsDrawn += end - blankFrom;
    blankFrom = -1;
  };
  for (int i = 0; i < count;) {
    const Byte b = text[i];
    if (b < 0x80 && TChineseTextDrawer::IsBlank(b)) {
      if (blankFrom < 0) blankFrom = i;
      ++i;
      continue;
    }
    flush(i);
    if (b >= 0x80 && pairs && i + 1 < count && text[i + 1] >= 0x80) {
      // Two high bytes are one character's two cells, whether GB2312 has it or not: moving on by
      // one after a pair it lacks would pair the rest of the run out of step.
      if (const auto* pair = d.PairPixels(b, text[i + 1])) {
        // Copied at once, because the drawer may give a pair's pixels to another character later.
        Blit(*pair, left + i * cw, top, 2 * cw, ch);
      } else {
        Blit(d.ReplacementCellPixels(), left + i * cw, top, cw, ch);
        Blit(d.ReplacementCellPixels(), left + (i + 1) * cw, top, cw, ch);
      }
      i += 2;
      continue;
    }
    // A high byte without a high partner, or any high byte when pairs is false, comes here too and
    // shows as one replacement mark.
    Blit(d.SinglePixels(b), left + i * cw, top, cw, ch);
    ++i;
  }
  flush(count);
}

void TQtDeviceContext::TextOut(int x, int y, const Byte* text, int count) { Cells(x, y, text, count, false); }

int TQtDeviceContext::ChnTextOut(int x, int y, const Byte* text, int count) {
  Cells(x, y, text, count, true);
  return 1;
}

// A run of cells in one style: blanks in a row are one fill of the background, every other
// character its glyph's coverage blended from the background to the text colour; then the lines.
void TQtDeviceContext::DrawCells(int x, int y, std::u32string_view text, const TCellStyle& style,
                                 int cellWidth) {
  // The cell size comes from the byte drawer and the glyphs from the other set. Both are made from
  // the same font size and ratio, so a mask covers exactly the cw by ch pixels that Blend reads.
  TChineseTextDrawer& d = Drawer();
  const int cells = std::clamp(cellWidth, 1, 2);
  const int cw = d.ScaleX().Device * cells, ch = d.ScaleY().Device;
  const int left = DeviceX(d, x), top = DeviceY(d, y);
  const int count = static_cast<int>(text.size());
  if (count <= 0 || !Visible(left, top, left + count * cw, top + ch)) return;
  TQtCellGlyphs& glyphs = CellGlyphs();
  const uint32_t fg = 0xFF000000u | style.Fg, bg = 0xFF000000u | style.Bg;
  // Filled only when the first glyph turns up, so a run of blanks never pays for the table.
  std::array<uint32_t, 256> shades;
  bool shaded = false;
  int blankFrom = -1;
  auto flush = [&](int end) {
    if (blankFrom < 0) return;
    Fill(left + blankFrom * cw, top, (end - blankFrom) * cw, ch, bg);
    CellsDrawn += (end - blankFrom) * cells;
    blankFrom = -1;
  };
  for (int i = 0; i < count; ++i) {
    const char32_t c = text[static_cast<size_t>(i)];
    if (c == U' ' || c == 0) {
      if (blankFrom < 0) blankFrom = i;
      continue;
    }
    flush(i);
    if (!shaded) {
      // Background to text colour by coverage, for this run's two colours.
      for (int k = 0; k < 256; ++k) {
        const auto mix = [k](uint32_t from, uint32_t to, int shift) {
          const int f = static_cast<int>((from >> shift) & 0xFF), t = static_cast<int>((to >> shift) & 0xFF);
          // Coverage 0 gives the background exactly and 255 the text colour. Between them, from
          // 200 to 100 at coverage 51 is 200 - 100 * 51 / 255 = 180.
          return static_cast<uint32_t>(f + (t - f) * k / 255) << shift;
        };
        shades[static_cast<size_t>(k)] = 0xFF000000u | mix(bg, fg, 16) | mix(bg, fg, 8) | mix(bg, fg, 0);
      }
      shaded = true;
    }
    Blend(glyphs.Mask(c, style.Strokes, cells), left + i * cw, top, cw, ch, shades.data());
  }
  flush(count);
  // The lines come last and span the whole run: drawn earlier, they would be painted over by the
  // fills and glyphs, and this way they also pass through blanks.
  const int width = count * cw;
  const auto line = [&](TQtCellGlyphs::TBand band) { Fill(left, top + band.Top, width, band.Height, fg); };
  if (style.Strokes & (StrokeUnderline | StrokeDoubleUnderline)) line(glyphs.Underline());
  if (style.Strokes & StrokeDoubleUnderline) line(glyphs.SecondUnderline());
  if (style.Strokes & StrokeStrike) line(glyphs.Strike());
}

// Device coordinates, the origin already taken off.
void TQtDeviceContext::Blend(const TQtCellGlyphs::TMask& mask, int x, int y, int w, int h,
                             const uint32_t* shades) {
  if (!Visible(x, y, x + w, y + h)) return;
  ++CellsDrawn;
  for (const TBox& c : Clip) {
    const int l = std::max(x, c.L), r = std::min(x + w, c.R);
    const int t = std::max(y, c.T), b = std::min(y + h, c.B);
    if (l >= r || t >= b) continue;
    Touch(t, b);
    // A mask has one byte a pixel, so the column offset is not multiplied by 4 as it is in Blit.
    const uchar* src = mask.Bits + (t - y) * mask.Line + (l - x);
    for (int row = t; row < b; ++row, src += mask.Line) {
      auto* out = reinterpret_cast<uint32_t*>(Row(row)) + l;
      for (int i = 0; i < r - l; ++i) out[i] = shades[src[i]];
    }
  }
}

TWindowColors TQtDeviceContext::WindowColors() const {
  return {Drawers.Text.rgb() & 0xFFFFFFu, Drawers.Background.rgb() & 0xFFFFFFu};
}

void TQtDeviceContext::InvertRect(const TRect& rect) {
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
  const TChineseTextDrawer& d = Drawer();
  // Both edges are mapped, rather than one edge and a size, so rectangles that share an edge still
  // meet without a gap or an overlap.
  const int x = DeviceX(d, rect.Left), y = DeviceY(d, rect.Top), xr = DeviceX(d, rect.Right),
            yb = DeviceY(d, rect.Bottom);
  // The boxes come from a QRegion and do not overlap; a pixel in two of them would be inverted
  // twice and look unchanged.
  for (const TBox& c : Clip) {
    const int l = std::max(x, c.L), r = std::min(xr, c.R);
    const int t = std::max(y, c.T), b = std::min(yb, c.B);
    if (l < r && t < b) Touch(t, b);
    for (int row = t; row < b && l < r; ++row) {
      auto* px = reinterpret_cast<uint32_t*>(Row(row)) + l;
      // Inverting the same rectangle again restores it. The top byte is left as it is.
      for (int i = 0; i < r - l; ++i) px[i] ^= 0x00FFFFFFu;
    }
  }
}

void TQtDeviceContext::Touch(int top, int bottom) {
  // Text is drawn row by row, cell after cell: most calls fall in the band before.
  if (!Bands.empty() && top <= Bands.back().second && bottom >= Bands.back().first) {
    Bands.back().first = std::min(Bands.back().first, top);
    Bands.back().second = std::max(Bands.back().second, bottom);
    return;
  }
  Bands.emplace_back(top, bottom);
}

QRegion TQtDeviceContext::Touched() const {
  std::vector<std::pair<int, int>> bands = Bands;
  std::sort(bands.begin(), bands.end());
  QRegion region;
  for (size_t i = 0; i < bands.size();) {
    int top = bands[i].first, bottom = bands[i].second;
    // The larger bottom is kept because a band may lie wholly inside the one before. Sorted bands
    // 0 to 20, 10 to 30 and 40 to 60 give 0 to 30 and 40 to 60.
    for (++i; i < bands.size() && bands[i].first <= bottom; ++i) bottom = std::max(bottom, bands[i].second);
    // Columns are not recorded, so each band takes the image's full width.
    region += QRect(0, top, Image.width(), bottom - top);
  }
  return region;
}

}  // namespace tavlin

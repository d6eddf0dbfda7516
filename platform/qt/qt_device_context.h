#pragma once
// The device context on the window's framebuffer image: every drawing call is a blit of cached
// cells or a pixel operation, clipped to the region being painted and moved by the origin. Callers
// draw in logical pixels; the image holds device pixels, and coordinates go from one to the other
// by the selected font's cell grid (see TCellScale).
#include <QImage>
#include <QRegion>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/device_context.h"
#include "platform/qt/chinese_text_drawer.h"
#include "platform/qt/qt_cell_text.h"

namespace tavlin {

// One drawer per font used, kept for the whole run: the glyph cache outlives each paint.
class TQtDrawerCache {
 public:
  TChineseTextDrawer& For(const TLogFont& font);
  // The cells of Unicode text in the same font, on the same grid.
  TQtCellGlyphs& CellsFor(const TLogFont& font);
  // The idle moments' work for a font: the drawer's common characters taken ahead, then those of
  // its cells of Unicode text once any were drawn. True while there is more.
  bool WarmUp(const TLogFont& font, int count);
  // Whether cells of Unicode text were made since last asked: their warm-up is due.
  bool TakeNewCells() { return std::exchange(NewCells, false); }
  // The device pixels per logical pixel the cells are rendered at; a change drops every drawer.
  void SetRatio(double ratio);
  // Drops every drawer: the terminal font changed, and the old one's cells are not drawn again.
  void Clear() {
    Drawers.clear();
    CellGlyphs.clear();
  }
  double Ratio() const { return DeviceRatio; }
  QColor Text = Qt::black;
  QColor Background = Qt::white;

 private:
  double DeviceRatio = 1;
  using TKey = std::tuple<std::string, int, int, int>;
  static TKey KeyOf(const TLogFont& font) {
    return std::make_tuple(font.FaceName, font.PixelSize, font.Height, font.Width);
  }
  std::map<TKey, std::unique_ptr<TChineseTextDrawer>> Drawers;
  std::map<TKey, std::unique_ptr<TQtCellGlyphs>> CellGlyphs;
  bool NewCells = false;
};

class TQtDeviceContext final : public IDeviceContext {
 public:
  // clip: the part of the image that may change, in image (device) coordinates. topRow: the row of
  // the image that holds device row 0, the rows after it following round (a framebuffer that
  // scrolls by moving where it starts rather than its pixels).
  TQtDeviceContext(QImage& image, const QRegion& clip, TQtDrawerCache& drawers, int topRow = 0);

  void EnumFonts(std::string_view faceName, const TEnumFontsProc& proc) override;
  TFontHandle CreateFontIndirect(const TLogFont& font) override;
  TFontHandle SelectObject(TFontHandle font) override;
  void DeleteObject(TFontHandle font) override;
  void SetWindowOrg(int orgX, int orgY) override;
  void TextOut(int x, int y, const Byte* text, int count) override;
  void InvertRect(const TRect& rect) override;
  int ChnTextOut(int x, int y, const Byte* text, int count) override;
  void DrawCells(int x, int y, std::u32string_view text, const TCellStyle& style, int cellWidth) override;
  TWindowColors WindowColors() const override;

  // Cells blitted since construction (for tests and benchmarks).
  int CellsDrawn = 0;
  // The rows of the image this context changed, each band the image's width: what the desktop
  // must be shown again.
  QRegion Touched() const;

 private:
  // Image coordinates, right and bottom exclusive.
  struct TBox {
    int L = 0, T = 0, R = 0, B = 0;
  };

  const TLogFont& SelectedFont() const;
  TChineseTextDrawer& Drawer();
  TQtCellGlyphs& CellGlyphs();
  bool Visible(int l, int t, int r, int b) const;
  void Blit(const TChineseTextDrawer::TCellPixels& cell, int x, int y, int w, int h);
  // A glyph's coverage as colours: shades[coverage] for each pixel.
  void Blend(const TQtCellGlyphs::TMask& mask, int x, int y, int w, int h, const uint32_t* shades);
  void Fill(int x, int y, int w, int h, uint32_t pixel);
  void Cells(int x, int y, const Byte* text, int count, bool pairs);
  void Touch(int top, int bottom);
  // Device coordinates of a logical point, the origin taken off.
  int DeviceX(const TChineseTextDrawer& d, int x) const { return d.ScaleX().Map(x - OrgX); }
  int DeviceY(const TChineseTextDrawer& d, int y) const { return d.ScaleY().Map(y - OrgY); }

  QImage& Image;
  std::vector<TBox> Clip;
  TBox Bounds;
  // The pixels of device row y: the image's rows in device order, the ring turned.
  uchar* Row(int y) const { return Lines[static_cast<size_t>(y)]; }
  std::vector<uchar*> Lines;
  uchar* Bits = nullptr;
  qsizetype Line = 0;
  int Top = 0, Rows = 0;
  TQtDrawerCache& Drawers;
  std::map<TFontHandle, TLogFont> Fonts;
  TFontHandle Selected = 0;
  TChineseTextDrawer* Current = nullptr;  // the selected font's drawer, once looked up
  TQtCellGlyphs* CurrentCells = nullptr;  // and its cells of Unicode text
  TFontHandle NextFont = 1;
  int OrgX = 0, OrgY = 0;
  std::vector<std::pair<int, int>> Bands;  // rows [first, second) touched, in the order drawn
};

}  // namespace tavlin

// The font and character cell, the paint step, line and span drawing, and Redraw Screen.
#include <cstring>

#include "app/term_window.h"
#include "core/hz_decoder.h"
#include "platform/chinese_text.h"

namespace tavlin {

void TTermWindow::SetupFont() {
  {
    auto dc = Host.GetDC();
    CharHeight = 0;
    dc->EnumFonts("Courier", [this](const TLogFont& font) {
      if (CharHeight != 0) return;
      FontInfo = font;
      CharHeight = static_cast<int16_t>(font.Height + 4);
      CharWidth = static_cast<int16_t>(font.Width);
    });
  }  // ReleaseDC
  // The cell is a divisor for the view's height; a window layer that reports no font at all still
  // gets a cell of the classic 8 by 16 pixels rather than a division by zero.
  if (CharHeight <= 0 || CharWidth <= 0) {
    FontInfo = TLogFont{12, 8, 400, true, "Courier"};
    CharHeight = 16;
    CharWidth = 8;
  }
  Scroller.SetUnits(CharWidth, CharHeight);
  Scroller.SetRange(80, 60);
  Scroller.ScrollTo(0, 0);
}

void TTermWindow::Paint(IDeviceContext& dc) {
  if (Destroyed()) return;
  Scroller.BeginView(dc);
  PaintStep(dc);
  Scroller.EndView();
}

void TTermWindow::PaintStep(IDeviceContext& dc) {
  const TFontHandle font = dc.CreateFontIndirect(FontInfo);
  const TFontHandle before = dc.SelectObject(font);
  int k = 0;
  Lines->ForEach([&](const TScreenLine& line) {
    if (line.Drawn == 0) {
      DrawLine(dc, static_cast<int16_t>(k * CharHeight), line);
      DrawSelection(dc, static_cast<int16_t>(k * CharHeight), k);
    }
    ++k;
  });
  dc.SelectObject(before);
  dc.DeleteObject(font);
}

void TTermWindow::DrawLine(IDeviceContext& dc, int16_t y, const TScreenLine& line) {
  const int len = line.Length();
  if (len > LineBytes) return;
  // An empty line is drawn as 80 blanks: left undrawn, text the host erased at column 0 with
  // ESC [ K would stay on the screen.
  if (len > 0) {
    std::array<Byte, LineBytes + 1> copy{};
    std::memcpy(copy.data(), line.Text().data(), static_cast<size_t>(len));
    copy[static_cast<size_t>(len)] = 0;
    DecodeHzLine(copy.data(), Modes.HzDelimiters, HzOff, line.HzState());
    CHNTEXTOUT(dc, 0, y, copy.data(), len);
  }
  if (len < ScreenCols)
    dc.TextOut(len * CharWidth, y, reinterpret_cast<const Byte*>(Blanks), ScreenCols - len);
  DrawSpans(dc, y, line.Spans);
}

void TTermWindow::DrawSpans(IDeviceContext& dc, int16_t y, const TInverseSpans& spans) {
  // Last to first. An open span, and one closed left of where it opened, cover no column.
  for (auto span = spans.rbegin(); span != spans.rend(); ++span)
    if (span->EndCol != -1 && span->EndCol > span->StartCol)
      dc.InvertRect(TRect{span->StartCol * CharWidth, y, span->EndCol * CharWidth, y + CharHeight});
}

void TTermWindow::CmRedraw(const TMessage&) {
  Lines->MarkAllUndrawn();
  Host.InvalidateRect(nullptr, true);
  Host.UpdateWindow();
  Lines->MarkAllDrawn();
}

}  // namespace tavlin

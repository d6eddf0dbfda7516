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
  for (int k = 0; k < Terminal->Rows(); ++k) {
    if (!Terminal->Changed(k) && !Owed[static_cast<std::size_t>(k)]) continue;
    DrawLine(dc, static_cast<int16_t>(k * CharHeight), Terminal->Row(k));
    DrawSelection(dc, static_cast<int16_t>(k * CharHeight), k);
  }
  dc.SelectObject(before);
  dc.DeleteObject(font);
}

void TTermWindow::DrawLine(IDeviceContext& dc, int16_t y, const TTermRow& row) {
  const int len = static_cast<int>(row.Bytes.size());
  if (len > LineBytes) return;
  // An empty line is drawn as 80 blanks: left undrawn, text the host erased at column 0 with
  // ESC [ K would stay on the screen.
  if (len > 0) {
    std::array<Byte, LineBytes + 1> copy{};
    std::memcpy(copy.data(), row.Bytes.data(), static_cast<size_t>(len));
    copy[static_cast<size_t>(len)] = 0;
    DecodeHzLine(copy.data(), Modes.HzDelimiters, HzOff);
    CHNTEXTOUT(dc, 0, y, copy.data(), len);
  }
  if (len < ScreenCols)
    dc.TextOut(len * CharWidth, y, reinterpret_cast<const Byte*>(Blanks), ScreenCols - len);
  DrawSpans(dc, y, row.Spans);
}

void TTermWindow::DrawSpans(IDeviceContext& dc, int16_t y, std::span<const TInverseSpan> spans) {
  // Last to first. An open span, and one closed left of where it opened, cover no column.
  for (auto span = spans.rbegin(); span != spans.rend(); ++span)
    if (span->EndCol != -1 && span->EndCol > span->StartCol)
      dc.InvertRect(TRect{span->StartCol * CharWidth, y, span->EndCol * CharWidth, y + CharHeight});
}

void TTermWindow::CmRedraw(const TMessage&) {
  OweAllRows();
  Host.InvalidateRect(nullptr, true);
  Host.UpdateWindow();
  PaintTaken();
}

void TTermWindow::PaintTaken() {
  Terminal->TakeDamage();
  Owed.reset();
}

}  // namespace tavlin

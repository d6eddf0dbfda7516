// The terminal font: Font ... (command 131) chooses face and size and saves them; Ctrl++, Ctrl+-
// and Ctrl+0 (132 to 134) make the cells a size larger, smaller, or as chosen, for this run. Each
// takes effect at once: the window layer takes the font and keeps the cells in view, the cell and
// the caret follow, and the screen is drawn again in it.
#include <algorithm>
#include <cctype>

#include "app/term_window.h"

namespace tavlin {
namespace {

// The size of a step, and where the steps stop.
constexpr int FontStep = 2, SmallestFont = 6, LargestFont = 72;
// The size a step starts from when none was chosen: the window layer's default.
constexpr int DefaultFont = 14;

}  // namespace

int TTermWindow::FontPixelSize() const {
  if (FontZoom == 0) return Settings.FontSize;
  const int chosen = Settings.FontSize > 0 ? Settings.FontSize : DefaultFont;
  return std::clamp(chosen + FontZoom * FontStep, SmallestFont, LargestFont);
}

void TTermWindow::CmFont(const TMessage&) {
  if (!Dialogs) return;
  std::string family = TermView.FontInfo.FaceName;
  int size = FontPixelSize() > 0 ? FontPixelSize() : TermView.FontInfo.PixelSize;
  if (!Dialogs->ChooseFont(family, size)) return;
  Settings.FontFamily = family;
  Settings.FontSize = std::clamp(size, SmallestFont, LargestFont);
  FontZoom = 0;
  ApplyFont();
}

void TTermWindow::CmFontSize(int step) {
  const int before = FontPixelSize();
  if (step == 0) {
    FontZoom = 0;
  } else {
    FontZoom += step;
    // No steps that change nothing past either end, so one step back always shows.
    if (FontPixelSize() == before) FontZoom -= step;
  }
  if (FontPixelSize() != before) ApplyFont();
}

void TTermWindow::TellFontTaken() {
  // A face the machine lacks (a settings file from another machine) is told, not kept silent.
  const std::string& asked = Settings.FontFamily;
  const std::string& taken = TermView.FontInfo.FaceName;
  const bool same = std::equal(asked.begin(), asked.end(), taken.begin(), taken.end(),
                               [](char a, char b) { return std::tolower(a) == std::tolower(b); });
  if (asked.empty() || same || !Warn) return;
  Warn("the font \"" + asked + "\" is not a fixed-pitch face here; " + taken + " is used");
}

void TTermWindow::ApplyFont() {
  TermView.HideTermCaret();
  Host.SetTerminalFont(Settings.FontFamily, FontPixelSize());
  // The new cell, the scroller's units with it; the view stays where it was.
  const int x = TermView.Scroller.XPos, y = TermView.Scroller.YPos;
  TermView.SetupFont();
  TellFontTaken();
  if (Host.HasWindow()) {
    // As a resize would: the rows in view are counted in the new cell (the window's own resize,
    // when it comes, does it again).
    TermView.ClientRect = Host.GetClientRect();
    TermView.Scroller.SetPageSize();
    TermView.Scroller.SetRange(80, 60 - TermView.ClientRect.Bottom / TermView.CharHeight);
  }
  TermView.Scroller.ScrollTo(x, y);
  TermView.ScrollToCursor();
  CmRedraw();
  TermView.ShowTermCaret();
}

}  // namespace tavlin

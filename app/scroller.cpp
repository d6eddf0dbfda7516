/*
 * Keeps the scroll position within its range and the window and bars in step with it. HScroll and
 * VScroll turn a request into a wanted position, and ScrollTo clamps it, moves the pixels and has
 * the window repaint. Positions, ranges and pages are in units; XUnit and YUnit turn them into
 * pixels. Without a window the position still changes, but nothing is drawn.
 */
#include "app/scroller.h"

#include <algorithm>

namespace tavlin {
namespace {
// A negative range gives 0 here, where std::clamp would be undefined with its limits crossed.
int Clamp(int pos, int range) { return std::max(0, std::min(pos, range)); }
int BarRange(int range) { return std::clamp(range, 0, 32767); }
}  // namespace

TScroller::TScroller(IWindowHost& host, int xUnit, int yUnit, int xRange, int yRange)
    : XUnit(xUnit), YUnit(yUnit), XRange(xRange), YRange(yRange), Host(host) {}

void TScroller::SetUnits(int xUnit, int yUnit) {
  XUnit = xUnit;
  YUnit = yUnit;
  SetPageSize();
}

void TScroller::SetPageSize() {
  if (!Host.HasWindow() || XUnit <= 0 || YUnit <= 0) return;
  const TRect client = Host.GetClientRect();
  // One unit less than fits, so a page step keeps a line or column in sight: 640 pixels at 8 per
  // unit give 641 / 8 - 1 = 79.
  XPage = (client.Right - client.Left + 1) / XUnit - 1;
  YPage = (client.Bottom - client.Top + 1) / YUnit - 1;
  Host.SetScrollPage(SB_HORZ, std::max(XPage, 1));
  Host.SetScrollPage(SB_VERT, std::max(YPage, 1));
}

void TScroller::SetRange(int xRange, int yRange) {
  XRange = xRange;
  YRange = yRange;
  SetSBarRange();
  ScrollTo(XPos, YPos);
}

void TScroller::SetSBarRange() {
  if (!Host.HasWindow()) return;
  Host.SetScrollRange(SB_HORZ, 0, BarRange(XRange));
  Host.SetScrollRange(SB_VERT, 0, BarRange(YRange));
}

void TScroller::ScrollBy(int dx, int dy) { ScrollTo(XPos + dx, YPos + dy); }

void TScroller::ScrollTo(int x, int y) {
  const int newX = Clamp(x, XRange);
  const int newY = Clamp(y, YRange);
  if (newX == XPos && newY == YPos) return;
  // Old minus new, since the contents move against the position: from row 10 to 12 at 16 pixels
  // gives -32, upwards.
  const int dx = (XPos - newX) * XUnit;
  const int dy = (YPos - newY) * YUnit;
  // Set before UpdateWindow, because a paint takes its origin from them in BeginView.
  XPos = newX;
  YPos = newY;
  if (!Host.HasWindow()) return;
  Host.ScrollWindow(dx, dy);
  Host.UpdateWindow();
  EndView();
}

int TScroller::ScrollStep(int request, int thumbPos, int pos, int line, int page, int bar) {
  switch (request) {
    case SB_LINEUP: return pos - line;
    case SB_LINEDOWN: return pos + line;
    case SB_PAGEUP: return pos - page;
    case SB_PAGEDOWN: return pos + page;
    case SB_THUMBPOSITION: return thumbPos;
    case SB_THUMBTRACK:
      if (!TrackMode) return pos;
      // The thumb is set where it was dragged, also when the view cannot follow it all the way.
      Host.SetScrollPos(bar, thumbPos);
      (bar == SB_HORZ ? ThumbX : ThumbY) = thumbPos;
      return thumbPos;
    default: return pos;
  }
}

void TScroller::HScroll(int request, int thumbPos) {
  ScrollTo(ScrollStep(request, thumbPos, XPos, XLine, XPage, SB_HORZ), YPos);
}

void TScroller::VScroll(int request, int thumbPos) {
  ScrollTo(XPos, ScrollStep(request, thumbPos, YPos, YLine, YPage, SB_VERT));
}

void TScroller::BeginView(IDeviceContext& dc) const { dc.SetWindowOrg(XPos * XUnit, YPos * YUnit); }

void TScroller::EndView() {
  if (!Host.HasWindow()) return;
  // A drag past the range leaves ThumbX at the dragged place, so this difference brings the thumb
  // back to the clamped position.
  if (ThumbX != XPos) {
    Host.SetScrollPos(SB_HORZ, XPos);
    ThumbX = XPos;
  }
  if (ThumbY != YPos) {
    Host.SetScrollPos(SB_VERT, YPos);
    ThumbY = YPos;
  }
}

}  // namespace tavlin

#pragma once
// The window's scroller: a scroll position in units, a range, line and page steps, and the thumbs
// of both scroll bars following the position. Moving the position moves the window's pixels and
// paints the uncovered strip at once.
#include <cstdint>

#include "platform/device_context.h"
#include "platform/messages.h"
#include "platform/window_host.h"

namespace tavlin {

class TScroller {
 public:
  TScroller(IWindowHost& host, int xUnit, int yUnit, int xRange, int yRange);

  int XUnit, YUnit;
  int XPos = 0, YPos = 0;  // ScrollCol, ScrollRow
  int XRange, YRange;
  int XLine = 1, YLine = 1;
  int XPage = 1, YPage = 1;
  bool TrackMode = true;  // the view follows the thumb while it is dragged

  void SetUnits(int xUnit, int yUnit);
  // Moves the position into the new range, scrolling the window when it changes.
  void SetRange(int xRange, int yRange);
  // Page steps from the client size.
  void SetPageSize();
  void ScrollBy(int dx, int dy);
  void ScrollTo(int x, int y);

  // The standard scroll-bar handling: request code and thumb position.
  void HScroll(int request, int thumbPos);
  void VScroll(int request, int thumbPos);

  // Around a paint: the origin moved by the position, then the thumbs brought up to it.
  void BeginView(IDeviceContext& dc) const;
  void EndView();
  // Both bars' ranges from the scroller's ranges.
  void SetSBarRange();

 private:
  int ScrollStep(int request, int thumbPos, int pos, int line, int page, int bar);
  IWindowHost& Host;
  int ThumbX = -1, ThumbY = -1;  // where the bars' thumbs were last put
};

}  // namespace tavlin

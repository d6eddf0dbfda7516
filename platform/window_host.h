#pragma once
// The platform window as the terminal window's logic sees it: invalidation and painting, pixel
// scrolling, the client rectangle, the caret, the scroll bars, key state, and the platform window's
// existence. The Qt backend keeps the window's pixels in an image; the recording double records.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/accelerators.h"
#include "platform/device_context.h"
#include "platform/menu.h"
#include "platform/messages.h"

namespace tavlin {

// What the platform window calls back: painting and the messages it delivers.
class IWindowClient {
 public:
  virtual ~IWindowClient() = default;
  // The paint step, between BeginPaint and EndPaint; the origin is already moved by the scroller.
  virtual void Paint(IDeviceContext& dc) = 0;
  // Every other message: its handler, else the default handling.
  virtual void Dispatch(const TMessage& msg) = 0;
  // The screen is about to be shown: a repaint that DeferPaint let wait must be done now.
  virtual void PaintDue() {}
};

class IWindowHost {
 public:
  virtual ~IWindowHost() = default;

  virtual void SetClient(IWindowClient* client) = 0;
  // The creation attributes, set before the platform window exists.
  virtual void SetCaption(std::string_view caption) = 0;
  virtual void SetMenu(const TMenu& menu) = 0;
  virtual void SetClassIcon(std::string_view iconName) = 0;
  // Gives the menu item of that command number a new text (with its & mark), now and in the menu
  // set; an item the menu does not have is left alone.
  virtual void ModifyMenu(int command, std::string_view text) {
    (void)command;
    (void)text;
  }
  // Shows the menu item of that command number with a check mark or without, now and in the menu
  // set; an item the menu does not have is left alone.
  virtual void CheckMenuItem(int command, bool checked) {
    (void)command;
    (void)checked;
  }
  // The keys that stand for commands (see platform/accelerators.h); none by default.
  virtual void SetAccelerators(std::vector<TAccelerator> table) { (void)table; }
  // The terminal font from now on: a face by its family name (empty: the window layer's own
  // choice) at a pixel size (0: its default). A window that exists keeps the cells it shows and
  // changes its size to the new cell. The cell is then what the device context's EnumFonts reports.
  virtual void SetTerminalFont(std::string_view family, int pixelSize) {
    (void)family;
    (void)pixelSize;
  }
  // Creates the platform window (the client gets WM_CREATE during it), then shows it.
  virtual void Create() = 0;
  virtual void Show() = 0;
  // The platform window exists: from Create until DestroyWindow.
  virtual bool HasWindow() const = 0;
  // Destroys the platform window; for the main window this posts the quit message.
  virtual void DestroyWindow() = 0;

  // nullptr: the whole client area.
  virtual void InvalidateRect(const TRect* rect, bool erase) = 0;
  // Paints what is invalid at once (the paint step runs nested in this call).
  virtual void UpdateWindow() = 0;
  // Moves the client area's pixels by (dx, dy); the uncovered strip becomes invalid and erased.
  virtual void ScrollWindow(int dx, int dy) = 0;
  virtual TRect GetClientRect() const = 0;

  // The device context of the window outside painting (GetDC; ReleaseDC is its destruction).
  virtual std::unique_ptr<IDeviceContext> GetDC() = 0;

  // A poll brackets its work with these: scrolls and repaints between them may be merged, as long
  // as the pixels after EndBatch are those the unmerged calls would have left.
  virtual void BeginBatch() = 0;
  virtual void EndBatch() = 0;
  // Asked in a batch whose repaint is all that is left: true when the desktop would not be shown
  // the picture before a later one anyway (it is shown at most once a frame). The batch then stays
  // open, and the host calls the client's PaintDue before it next shows the screen. drained: nothing
  // more is waiting, so the end of a burst may be shown sooner.
  virtual bool DeferPaint(bool drained) {
    (void)drained;
    return false;
  }

  // The caret: one per window, created in a shape, placed in client coordinates.
  virtual void CreateCaret(int width, int height) = 0;
  virtual void SetCaretPos(int x, int y) = 0;
  virtual void ShowCaret() = 0;
  virtual void DestroyCaret() = 0;

  // Scroll bars (SB_HORZ, SB_VERT).
  virtual void SetScrollRange(int bar, int minPos, int maxPos) = 0;
  virtual void SetScrollPos(int bar, int pos) = 0;
  virtual void SetScrollPage(int bar, int page) = 0;

  // Negative when the key is down (VK_CONTROL).
  virtual short GetKeyState(int virtualKey) const = 0;
};

}  // namespace tavlin

#pragma once
// Showing the framebuffer to the desktop: at most once a frame while bytes pour in, at once when a
// lone change comes after a quiet moment; only what changed, and a scroll as one move of the
// pixels the desktop already has. Over the image it draws the caret, blinking at the desktop's
// cursor flash time, and what the input method is composing. A repaint the window's logic left
// waiting (DeferPaint) is asked for before the screen is shown.
#include <QRegion>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/qt/qt_framebuffer.h"
#include "platform/qt/qt_preedit.h"
#include "platform/qt/qt_x11_surface.h"

class QPainter;
class QWidget;

namespace tavlin {

class TQtPresenter {
 public:
  using TMs = std::chrono::milliseconds;
  TQtPresenter(TQtFramebuffer& framebuffer, TQtDrawerCache& drawers);

  // The widget the image is shown in (null: none, nothing is shown).
  void SetView(QWidget* view);
  // Shows the image on the view's X11 window itself rather than through Qt's painting (the view
  // then has no paint engine of its own; see qt_x11_surface.h).
  void PaintOnScreen(bool on) { OnScreen = on; }
  bool PaintsOnScreen() const { return OnScreen; }
  // The view's window and what draws on it, made ahead of the first present.
  void MakeSurface();
  // Part of the view (logical pixels) the desktop lost, to be shown again now: painting on screen.
  void Exposed(const QRegion& logical);
  // The clock frames are counted on; a new one forgets when the last present was.
  void SetClock(const IClock& clock) {
    Time = &clock;
    LastPresent.reset();
    LastMove.reset();
  }
  // How long a frame lasts (16 ms).
  void SetFrameLength(qint64 ms) { FrameMs = TMs(ms); }
  // Asks for the repaint the window's logic owes (the client's PaintDue).
  std::function<void()> OnPaintDue;

  // A fresh image: all of it is to be shown, none of the desktop's pixels moved.
  void Reset();
  // Device pixels of the image that changed, to be shown.
  void Changed(const QRegion& device);
  // The image's pixels moved by that many device pixels.
  void Moved(QPoint device);
  // The host's DeferPaint, in a batch: true when the repaint may wait for the frame's present.
  bool DeferPaint(bool drained);
  // The repaint DeferPaint let wait, done now if one is owed.
  void SettleOwedPaint();
  // When the next present comes, from now (none waiting: nothing).
  std::optional<TMs> PresentDueIn() const;
  long Presents = 0;
  long DesktopMoves = 0;  // presents that moved the desktop's pixels rather than showing them anew

  // The widget's paint event: the image under the region (logical pixels) with the overlays.
  void Paint(QPainter& painter, const QRegion& region);

  // The caret: one, in logical pixels.
  void CreateCaret(int width, int height);
  void SetCaretPos(int x, int y);
  void ShowCaret();
  void DestroyCaret();
  bool CaretVisible() const { return CaretExists && CaretShown; }
  QRect CaretRect() const { return Caret; }
  // The cell the caret marks (a bar stands in it, an underline under it), in logical pixels.
  QRect CursorCell() const;

  // What the input method composes (empty: committed or cancelled), and where it shows.
  void Composed(const QString& text, int cursor, bool cursorShown);
  const TQtPreedit& Composition() const { return Preedit; }
  QRect CompositionArea() const;
  // Where the input method's window goes: the cursor cell, or while composing the cell of its cursor.
  QRect InputCursorRect() const;

 private:
  using TTime = std::chrono::steady_clock::time_point;
  TTime Now() const { return Time->Now(); }
  // The last present, or the one about to be made: a change now is shown with it.
  std::optional<TTime> ReferencePresent() const;
  TMs Since() const;
  // The wait until a frame has passed since that present.
  TMs FrameWait() const;
  // A present within wait; one that moves the desktop's pixels no sooner than a frame after the
  // last that did.
  void PresentWithin(TMs wait);
  void PresentNow();
  void PresentOnScreen();
  // Where Paint draws over the image: the composition, or the caret while it shows (logical).
  QRect OverlayArea() const;
  void Blink();
  void ShowLogical(const QRect& logical);  // a caret or pre-edit area to be shown again
  void ShowComposition();
  void TellInputCursor();
  QRect ToldInputCursor;  // where the input method was last told its window goes

  TQtFramebuffer& Framebuffer;
  TQtDrawerCache& Drawers;
  QWidget* View = nullptr;
  bool OnScreen = false;
  std::unique_ptr<TX11Surface> Surface;  // made at the first present on screen
  const IClock* Time;
  TMs FrameMs{16};
  std::optional<TTime> LastPresent;
  std::optional<TTime> LastMove;  // the last present that moved the desktop's pixels
  QTimer PresentTimer;
  TTime PresentAt{};
  bool PresentImmediate = false;  // the timer was started to present when the loop comes round
  QRegion Unpresented;            // device pixels the desktop has not been shown as they are now
  QPoint UnpresentedMove;         // the move of the image the desktop has not been shown
  QRegion OverlayShown;           // device pixels where the desktop may show an overlay
  QRegion Requested;              // device pixels asked of the widget and not yet painted
  bool PaintOwed = false;
  bool Hurry = false;  // a burst ended: what follows is shown at once, not at the frame

  bool CaretExists = false, CaretShown = false, BlinkOn = true;
  QRect Caret;
  QTimer BlinkTimer;
  TQtPreedit Preedit;
};

}  // namespace tavlin

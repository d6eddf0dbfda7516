#pragma once
// The terminal's platform window on Qt 6 Widgets: the frame with its menu, scroll bars and status
// bar, and the client area, as the IWindowHost the window's logic sees. Three pieces do the work:
// the framebuffer (qt_framebuffer.h) holds the pixels, which the paint step draws into,
// ScrollWindow moves and an erase fills; the presenter (qt_presenter.h) shows them to the desktop
// with the caret and the pre-edit over them, paced by frames; the input (qt_input.h) turns keys,
// clicks and the input method's text into the window's messages.
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QStatusBar>
#include <memory>

#include "platform/clock.h"
#include "platform/event_loop.h"
#include "platform/qt/qt_device_context.h"
#include "platform/qt/qt_framebuffer.h"
#include "platform/qt/qt_input.h"
#include "platform/qt/qt_presenter.h"
#include "platform/qt/qt_term_view.h"
#include "platform/window_host.h"

class QScrollBar;

namespace tavlin {

class TQtWindowHost final : public IWindowHost {
 public:
  explicit TQtWindowHost(IEventLoop& loop);
  ~TQtWindowHost() override;

  void SetClient(IWindowClient* client) override { Client = client; }
  void SetCaption(std::string_view caption) override;
  void SetMenu(const TMenu& menu) override;
  void SetClassIcon(std::string_view iconName) override;
  void ModifyMenu(int command, std::string_view text) override;
  void CheckMenuItem(int command, bool checked) override;
  void SetAccelerators(std::vector<TAccelerator> table) override { Input.SetAccelerators(std::move(table)); }
  void SetTerminalFont(std::string_view family, int pixelSize) override;  // qt_fonts_window.cpp
  void Create() override;
  void Show() override;
  bool HasWindow() const override { return Frame != nullptr; }
  void DestroyWindow() override;
  void InvalidateRect(const TRect* rect, bool erase) override;
  void UpdateWindow() override;
  void ScrollWindow(int dx, int dy) override;
  TRect GetClientRect() const override;
  std::unique_ptr<IDeviceContext> GetDC() override;
  void BeginBatch() override;
  void EndBatch() override;
  bool DeferPaint(bool drained) override { return Presenter.DeferPaint(drained); }
  void CreateCaret(int width, int height) override { Presenter.CreateCaret(width, height); }
  void SetCaretPos(int x, int y) override { Presenter.SetCaretPos(x, y); }
  void ShowCaret() override { Presenter.ShowCaret(); }
  void DestroyCaret() override { Presenter.DestroyCaret(); }
  void SetScrollRange(int bar, int minPos, int maxPos) override;
  void SetScrollPos(int bar, int pos) override;
  void SetScrollPage(int bar, int page) override;
  short GetKeyState(int virtualKey) const override { return Input.GetKeyState(virtualKey); }

  // Merges the scrolls and repaints of a poll into one move and one paint (off: every call acts
  // at once, one by one; the pixels come out the same).
  bool MergeBatches = true;

  // The client area's size at creation, in cells of the terminal's font.
  int InitialColumns = 80, InitialRows = 30;
  void SetInitialCells(int cols, int rows) override {
    InitialColumns = cols;
    InitialRows = rows;
  }
  // A status bar for under the client area, set before Create; the window owns it from then on.
  void SetStatusBar(QStatusBar* bar) { StatusBar = bar; }
  // The clock frames are paced by (the steady clock unless a test gives its own).
  void SetClock(const IClock& clock) { Presenter.SetClock(clock); }

  // What the window shows, for tests and benchmarks (a repaint left waiting done first).
  const QImage& Framebuffer() {
    Presenter.SettleOwedPaint();
    return Pixels.Linear();
  }
  QWidget* View() const { return ViewWidget; }
  QMainWindow* FrameWindow() const { return Frame; }
  QScrollBar* Bar(int bar) const;
  bool CaretVisible() const { return Presenter.CaretVisible(); }
  QRect CaretRect() const { return Presenter.CaretRect(); }
  // The cell the caret marks (a bar stands in it, an underline under it), in logical pixels.
  QRect CursorCell() const { return Presenter.CursorCell(); }
  // What the input method is composing, and where it shows (empty: nowhere).
  const TQtPreedit& Composition() const { return Presenter.Composition(); }
  QRect CompositionArea() const { return Presenter.CompositionArea(); }
  QColor Background() const { return Drawers.Background; }
  // Device pixels per logical pixel of the image, and a logical rectangle on the image.
  double DeviceRatio() const { return Pixels.Ratio(); }
  QRect DeviceRect(const QRect& logical) const { return Pixels.DeviceRect(logical); }
  // How long a frame lasts (16 ms): a test that must see polls fall within one frame however slow
  // the machine is makes it long.
  void SetFrameLength(qint64 ms) { Presenter.SetFrameLength(ms); }
  // When the screen is next shown to the desktop, from now (nothing waiting: none).
  std::optional<std::chrono::milliseconds> PresentDueIn() const { return Presenter.PresentDueIn(); }
  // Presents that moved the pixels the desktop has instead of showing them anew.
  long DesktopMoves() const { return Presenter.DesktopMoves; }
  struct TStats {
    long PixelMoves = 0;  // framebuffer scrolls
    long Paints = 0;      // paint steps run
    long Cells = 0;       // cells blitted
  } Stats;

  // From the widgets.
  void Deliver(unsigned message, uint32_t wParam = 0, uint32_t lParam = 0);
  void ViewResized(QSize size);
  void ViewPainted(QPainter& painter, const QRegion& region);
  // Painting on screen: the desktop lost part of the view (logical pixels).
  void ViewExposed(const QRegion& region);
  bool PaintsOnScreen() const { return Presenter.PaintsOnScreen(); }
  void KeyPressed(QKeyEvent* e) { Input.KeyPressed(e); }
  // The left button's presses, counted into single, double and triple clicks; moves and releases.
  void LeftPressed(QPoint at, bool doubleClick) { Input.LeftPressed(at, doubleClick); }
  void Pointer(unsigned message, QPoint at) { Input.Pointer(message, at); }
  void Committed(const QString& text) { Input.Committed(text); }
  // The input method's pre-edit text changed (empty: committed or cancelled).
  void Composed(const QString& text, int cursor, bool cursorShown) {
    Presenter.Composed(text, cursor, cursorShown);
  }
  // Where the input method's window goes: the cursor cell, or while composing the cell of its cursor.
  QRect InputCursorRect() const { return Presenter.InputCursorRect(); }
  void CloseRequested();

 private:
  void BuildMenu();
  void AddMenuItems(QMenu& menu, const std::vector<TMenuItem>& items);  // pop-ups within it too
  void Flush();
  void Moved(QPoint device);
  void BarAction(int bar, int action);
  void BarReleased(int bar);
  void UseRatio(double ratio);
  // The glyphs of the common characters taken from the font in idle moments, a slice each time
  // the loop is about to sleep, until all are.
  void WarmUpSlice();

  IEventLoop& Loop;
  IWindowClient* Client = nullptr;
  QPointer<TQtTermFrame> Frame;
  TQtTermView* ViewWidget = nullptr;
  QScrollBar* HBar = nullptr;
  QScrollBar* VBar = nullptr;
  QPointer<QStatusBar> StatusBar;
  QString CaptionText;
  TMenu Menu;
  bool CreateDelivered = false;
  TQtDrawerCache Drawers;
  TQtFramebuffer Pixels;
  TQtPresenter Presenter;
  TQtInput Input;
  bool WarmingUp = false;
  bool FirstShown = false;  // the view has been painted or exposed once: the warm-up may start
  QMetaObject::Connection Idle;
  int BarPos[2] = {0, 0};
};

}  // namespace tavlin

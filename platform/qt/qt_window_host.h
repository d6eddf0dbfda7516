#pragma once
// The terminal's platform window on Qt 6 Widgets. The window keeps its pixels in a framebuffer
// image: the paint step draws into it, ScrollWindow moves its pixels, an erase fills the
// background, and an expose from the desktop is served from it. The caret is drawn over the image,
// blinking at the desktop's cursor flash time. Qt events become the window's messages.
// The image holds device pixels (the client area times the screen's device pixel ratio) on the
// grid of the terminal's cells; the window's logic sees logical pixels only.
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QRegion>
#include <QStatusBar>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/event_loop.h"
#include "platform/qt/qt_device_context.h"
#include "platform/qt/qt_keys.h"
#include "platform/qt/qt_preedit.h"
#include "platform/text/gb2312_codec.h"
#include "platform/window_host.h"

class QScrollBar;

namespace tavlin {

class TQtWindowHost;

// The client area.
class TQtTermView final : public QWidget {
 public:
  explicit TQtTermView(TQtWindowHost& host);
  QSize sizeHint() const override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  bool focusNextPrevChild(bool) override { return false; }  // Tab is a typed character

 private:
  TQtWindowHost& Host;
};

class TQtTermFrame final : public QMainWindow {
 public:
  explicit TQtTermFrame(TQtWindowHost& host) : Host(host) {}

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  TQtWindowHost& Host;
};

class TQtWindowHost final : public IWindowHost {
 public:
  explicit TQtWindowHost(IEventLoop& loop);
  ~TQtWindowHost() override;

  void SetClient(IWindowClient* client) override { Client = client; }
  void SetCaption(std::string_view caption) override;
  void SetMenu(const TMenu& menu) override;
  void SetClassIcon(std::string_view iconName) override;
  void ModifyMenu(int command, std::string_view text) override;
  void SetAccelerators(std::vector<TAccelerator> table) override { Accelerators = std::move(table); }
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
  bool DeferPaint(bool drained) override;
  void CreateCaret(int width, int height) override;
  void SetCaretPos(int x, int y) override;
  void ShowCaret() override;
  void DestroyCaret() override;
  void SetScrollRange(int bar, int minPos, int maxPos) override;
  void SetScrollPos(int bar, int pos) override;
  void SetScrollPage(int bar, int page) override;
  short GetKeyState(int virtualKey) const override;

  // Merges the scrolls and repaints of a poll into one move and one paint (off: every call acts
  // at once, one by one; the pixels come out the same).
  bool MergeBatches = true;

  // The client area's size at creation, in cells of the terminal's font.
  int InitialColumns = 80, InitialRows = 30;
  // A status bar for under the client area, set before Create; the window owns it from then on.
  void SetStatusBar(QStatusBar* bar) { StatusBar = bar; }

  // What the window shows, for tests and benchmarks (a repaint left waiting done first).
  const QImage& Framebuffer() {
    SettleOwedPaint();
    return Image;
  }
  QWidget* View() const { return ViewWidget; }
  QMainWindow* FrameWindow() const { return Frame; }
  QScrollBar* Bar(int bar) const;
  bool CaretVisible() const { return CaretExists && CaretShown; }
  QRect CaretRect() const { return Caret; }
  // The cell the caret marks (a bar stands in it, an underline under it), in logical pixels.
  QRect CursorCell() const;
  // What the input method is composing, and where it shows (empty: nowhere).
  const TQtPreedit& Composition() const { return Preedit; }
  QRect CompositionArea() const;
  QColor Background() const { return Drawers.Background; }
  // Device pixels per logical pixel of the image, and a logical rectangle on the image.
  double DeviceRatio() const { return Ratio; }
  QRect DeviceRect(const QRect& logical) const;
  // How long a frame lasts (16 ms): a test that must see polls fall within one frame however slow
  // the machine is makes it long.
  void SetFrameLength(qint64 ms) { FrameMs = ms; }
  struct TStats {
    long PixelMoves = 0;  // framebuffer scrolls
    long Paints = 0;      // paint steps run
    long Cells = 0;       // cells blitted
  } Stats;

  // From the widgets.
  void Deliver(unsigned message, uint32_t wParam = 0, uint32_t lParam = 0);
  void ViewResized(QSize size);
  void ViewPainted(QPainter& painter, const QRegion& region);
  void KeyPressed(QKeyEvent* e);
  // The left button's presses, counted into single, double and triple clicks; moves and releases.
  void LeftPressed(QPoint at, bool doubleClick);
  void Pointer(unsigned message, QPoint at);
  void Committed(const QString& text);
  // The input method's pre-edit text changed (empty: committed or cancelled).
  void Composed(const QString& text, int cursor, bool cursorShown);
  // Where the input method's window goes: the cursor cell, or while composing the cell of its cursor.
  QRect InputCursorRect() const;
  void CloseRequested();

 private:
  void BuildMenu();
  void MovePixels(int dx, int dy);
  void Flush();
  void CatchUpRegions();
  void Present(const QRect& rect);
  void PresentNow();
  void BarAction(int bar, int action);
  void BarReleased(int bar);
  void Blink();

  IEventLoop& Loop;
  IWindowClient* Client = nullptr;
  QPointer<TQtTermFrame> Frame;
  TQtTermView* ViewWidget = nullptr;
  QScrollBar* HBar = nullptr;
  QScrollBar* VBar = nullptr;
  QPointer<QStatusBar> StatusBar;
  QString CaptionText;
  TMenu Menu;
  QImage Image;
  QRegion Invalid, Erase;
  bool InBatch = false;
  bool CreateDelivered = false;
  int BatchDx = 0, BatchDy = 0;    // the pixel move a batch has yet to make
  int RegionDx = 0, RegionDy = 0;  // the move Invalid and Erase have yet to make
  bool BatchScrolled = false;
  QRect Survivors;  // in a batch: where old pixels remain, in current coordinates
  TQtDrawerCache Drawers;
  // The client owes a repaint (DeferPaint said yes): asked for it before the screen is shown.
  bool PaintOwed = false;
  void SettleOwedPaint();
  bool PresentAtBatchEnd = false;  // a burst ended: the batch's picture is shown as it closes
  // The device pixel ratio the image is made for, and the cell grid from logical to device pixels.
  double Ratio = 1;
  TCellScale GridX, GridY;
  void UseRatio(double ratio);
  // The glyphs of the common characters taken from the font in idle moments, a slice each time
  // the loop is about to sleep, until all are.
  bool WarmingUp = false;
  QMetaObject::Connection Idle;
  void WarmUpSlice();
  QSize DeviceSize(QSize logical) const;
  QRect LogicalCover(const QRect& device) const;
  QRect DeviceCover(const QRect& logical) const;
  bool CaretExists = false, CaretShown = false, BlinkOn = true;
  TQtPreedit Preedit;
  // Asks for the pre-edit's area to be shown again, as it stands now.
  void PresentComposition();
  QRect Caret;
  QTimer BlinkTimer;
  // Showing the image to the desktop: at most once a frame.
  qint64 FrameMs = 16;
  QTimer PresentTimer;
  QElapsedTimer SincePresent;
  QRegion Unpresented;
  int BarPos[2] = {0, 0};
  bool CtrlDown = false;
  TGb2312Codec Codec;
  std::vector<TAccelerator> Accelerators;
  // The last double-click, so that a press soon after it at the same place is the third click.
  QElapsedTimer SinceDoubleClick;
  QPoint DoubleClickAt;
  // Typed or committed bytes to the window, and the characters the line cannot carry told of.
  void Type(const TTypedText& typed);
};

}  // namespace tavlin

#pragma once
// The window's widgets: the frame, whose close asks the terminal first, and the client area, which
// hands its paint, size, focus, key, input method and mouse events to the host.
#include <QMainWindow>
#include <QWidget>

namespace tavlin {

class TQtWindowHost;

// The client area.
class TQtTermView final : public QWidget {
 public:
  explicit TQtTermView(TQtWindowHost& host);
  QSize sizeHint() const override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  // None while the host shows the pixels on the window itself.
  QPaintEngine* paintEngine() const override;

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

}  // namespace tavlin

#pragma once
// What the user does in the window, as the window's messages: keys (a key of the accelerator
// table is its command and nothing else), text committed by the input method, the left button's
// presses counted into single, double and triple clicks, drags, and the key state that went with
// the key message being handled. Characters go as code points (WM_UNICHAR): the window encodes them.
#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/accelerators.h"
#include "platform/qt/qt_keys.h"

class QKeyEvent;

namespace tavlin {

class TQtInput {
 public:
  using TDeliver = std::function<void(unsigned message, uint32_t wParam, uint32_t lParam)>;
  explicit TQtInput(TDeliver deliver) : Deliver(std::move(deliver)) {}

  void SetAccelerators(std::vector<TAccelerator> table) { Accelerators = std::move(table); }
  void KeyPressed(QKeyEvent* e);
  void Committed(const QString& text);
  void LeftPressed(QPoint at, bool doubleClick);
  void Pointer(unsigned message, QPoint at);
  short GetKeyState(int virtualKey) const;

 private:
  // Typed or committed control codes and characters to the window, with the key press's flags.
  void Type(const TTypedKey& typed, uint32_t flags);

  TDeliver Deliver;
  std::vector<TAccelerator> Accelerators;
  bool CtrlDown = false;
  // The last double-click, so that a press soon after it at the same place is the third click.
  QElapsedTimer SinceDoubleClick;
  QPoint DoubleClickAt;
};

}  // namespace tavlin

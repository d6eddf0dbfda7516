#pragma once
// What the user does in the window, as the window's messages: keys (a key of the accelerator
// table is its command and nothing else), text committed by the input method, the left button's
// presses counted into single, double and triple clicks, drags, and the key state that went with
// the key message being handled.
#include <QElapsedTimer>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/accelerators.h"
#include "platform/qt/qt_keys.h"
#include "platform/text/gb2312_codec.h"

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
  // Typed or committed bytes to the window, and the characters the line cannot carry told of.
  void Type(const TTypedText& typed);

  TDeliver Deliver;
  std::vector<TAccelerator> Accelerators;
  TGb2312Codec Codec;
  bool CtrlDown = false;
  // The last double-click, so that a press soon after it at the same place is the third click.
  QElapsedTimer SinceDoubleClick;
  QPoint DoubleClickAt;
};

}  // namespace tavlin

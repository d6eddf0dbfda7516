#include "platform/qt/qt_input.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QStyleHints>
#include <algorithm>

#include "platform/messages.h"

namespace tavlin {
namespace {

// A drag may go past the window's edges, also beyond what a 16-bit coordinate holds.
uint32_t PointerParam(QPoint at) {
  const auto clamp = [](int v) {
    return static_cast<uint16_t>(static_cast<int16_t>(std::clamp(v, -32768, 32767)));
  };
  return MakeLong(clamp(at.x()), clamp(at.y()));
}

}  // namespace

void TQtInput::Pointer(unsigned message, QPoint at) { Deliver(message, 0, PointerParam(at)); }

void TQtInput::LeftPressed(QPoint at, bool doubleClick) {
  if (doubleClick) {
    SinceDoubleClick.start();
    DoubleClickAt = at;
    Pointer(WM_LBUTTONDBLCLK, at);
    return;
  }
  // Qt tells the second click of a series; the third is a press soon after it at the same place.
  const bool third =
      SinceDoubleClick.isValid() &&
      SinceDoubleClick.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
      (at - DoubleClickAt).manhattanLength() <= QGuiApplication::styleHints()->startDragDistance();
  SinceDoubleClick.invalidate();
  Deliver(WM_LBUTTONDOWN, MakeLong(0, third ? 3 : 1), PointerParam(at));
}

void TQtInput::KeyPressed(QKeyEvent* e) {
  CtrlDown = e->modifiers() & Qt::ControlModifier;
  // A key of the accelerator table is its command and nothing else.
  if (const int vk = VirtualKeyFromQt(e->key())) {
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool alt = e->modifiers() & Qt::AltModifier;
    if (const int command = alt ? 0 : FindAccelerator(Accelerators, vk, CtrlDown, shift)) {
      CtrlDown = false;
      Deliver(WM_COMMAND, static_cast<uint32_t>(command), 0);
      return;
    }
  }
  const uint32_t flags = KeyFlagsFromQt(e->modifiers());
  // Every press, also of a key with no code here (0: a layout's character), so the window knows
  // which characters are of which press.
  Deliver(WM_KEYDOWN, static_cast<uint32_t>(VirtualKeyFromQt(e->key())), flags);
  Type(TypedKey(e->key(), e->modifiers(), e->text()), flags | KEY_TYPED);
  CtrlDown = false;
}

void TQtInput::Committed(const QString& text) { Type({{}, CommittedText(text)}, 0); }

void TQtInput::Type(const TTypedKey& typed, uint32_t flags) {
  for (unsigned char b : typed.Controls) Deliver(WM_CHAR, b, flags);
  for (std::size_t i = 0; i < typed.Text.size(); ++i)
    Deliver(WM_UNICHAR, static_cast<uint32_t>(typed.Text[i]),
            flags | (i + 1 < typed.Text.size() ? KEY_MORE : 0));
}

short TQtInput::GetKeyState(int virtualKey) const {
  if (virtualKey != VK_CONTROL) return 0;
  // The state that went with the key message being handled.
  return CtrlDown ? static_cast<short>(-128) : 0;
}

}  // namespace tavlin

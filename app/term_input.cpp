#include "app/term_input.h"

#include "core/keyboard.h"

namespace tavlin {

void TTermInput::SetOffHz() {
  HzOff = true;
  Modes.AutoHzAfterReturn = false;
}

void TTermInput::SetHzOn() { HzOff = false; }

void TTermInput::SetAutoHz() {
  Modes.AutoHzAfterReturn = true;
  HzOff = false;
}

void TTermInput::Char(Byte code) {
  for (const std::string& bytes : EncodeTypedChar(code, HzOff, Modes)) Session.Send(bytes);
}

void TTermInput::KeyDown(int virtualKey) {
  const bool ctrlDown = Host.GetKeyState(VK_CONTROL) < 0;
  if (auto bytes = EncodeKeyDown(virtualKey, ctrlDown)) Session.Send(*bytes);
}

void TTermInput::SendPaste(const TPasteBytes& paste) {
  TellNotSent(paste.NotSent);
  // The transmit queue hands the line what it takes now and the rest poll after poll.
  Session.Transmit().WritePaste(paste.Bytes);
}

void TTermInput::TellNotSent(std::size_t count) {
  if (count == 0) return;
  Bell.MessageBeep(0);
  Status.CountNotSent(count);
}

}  // namespace tavlin

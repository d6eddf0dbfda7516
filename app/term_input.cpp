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
  for (const std::string& bytes : EncodeTypedChar(code, HzOff, Modes))
    SendTyped(bytes == "\r" ? ReturnBytes(Session.Line().Return) : bytes);
}

void TTermInput::KeyDown(int virtualKey) {
  const bool ctrlDown = Host.GetKeyState(VK_CONTROL) < 0;
  if (auto bytes = EncodeKeyDown(virtualKey, ctrlDown)) SendTyped(*bytes);
}

void TTermInput::SendTyped(std::string_view bytes) {
  Session.Send(bytes);
  if (Echo && Session.Line().LocalEcho) Echo(bytes);
}

TPasteBytes TTermInput::EncodePaste(std::string_view utf8) const {
  TPasteBytes paste = tavlin::EncodePaste(utf8, HzOff);
  // A line end is the paste's only CR (HZ and GB2312 bytes are all above the controls).
  const std::string_view sends = ReturnBytes(Session.Line().Return);
  if (sends == "\r") return paste;
  std::string bytes;
  for (char c : paste.Bytes) c == '\r' ? bytes.append(sends) : bytes.append(1, c);
  paste.Bytes = std::move(bytes);
  return paste;
}

void TTermInput::SendPaste(const TPasteBytes& paste) {
  TellNotSent(paste.NotSent);
  // The transmit queue hands the line what it takes now and the rest poll after poll.
  Session.Transmit().WritePaste(paste.Bytes);
  if (Echo && Session.Line().LocalEcho) Echo(paste.Bytes);
}

void TTermInput::TellNotSent(std::size_t count) {
  if (count == 0) return;
  Bell.MessageBeep(0);
  Status.CountNotSent(count);
}

}  // namespace tavlin

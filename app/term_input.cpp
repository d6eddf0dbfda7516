/*
 * Turns key presses, typed characters and pasted text into bytes for the session, following the
 * emulation and encoding that Target() reports at each call. A key press reaches KeyDown before
 * its characters reach Char or Text; KeyTaken links them, so a press already sent as a key
 * sequence is not sent again as text. Typed bytes leave through SendTyped, which also echoes them.
 * A paste takes two steps, EncodePaste and then SendPaste, and goes to the transmit queue instead.
 */
#include "app/term_input.h"

#include "core/keyboard.h"
#include "platform/messages.h"

namespace tavlin {

namespace {

// The ANSI emulation's modifiers of a key press.
unsigned AnsiModifiers(uint32_t keyFlags) {
  return (keyFlags & KEY_SHIFT ? KeyShift : 0u) | (keyFlags & KEY_ALT ? KeyAlt : 0u) |
         (keyFlags & KEY_CONTROL ? KeyControl : 0u);
}

}  // namespace

void TTermInput::SetOffHz() {
  HzOff = true;
  Modes.AutoHzAfterReturn = false;
}

// Modes.AutoHzAfterReturn keeps its value here; SetOffHz is what clears it.
void TTermInput::SetHzOn() { HzOff = false; }

void TTermInput::SetAutoHz() {
  Modes.AutoHzAfterReturn = true;
  HzOff = false;
}

void TTermInput::Char(Byte code, uint32_t keyFlags) {
  // KeyTaken stays set until the next KeyDown, as one press may type several characters.
  // Characters without KEY_TYPED still pass.
  if (KeyTaken && (keyFlags & KEY_TYPED)) return;
  if (Target().Emulation == TEmulation::Ansi) {
    std::string bytes =
        code == '\r' ? std::string(ReturnBytes(Session.Line().Return)) : std::string(1, char(code));
    // One prefix goes before the whole sequence: Alt with Return set to CR LF sends the prefix,
    // CR, LF.
    if (keyFlags & KEY_ALT) bytes.insert(bytes.begin(), AnsiAltPrefix);
    SendTyped(bytes);
    return;
  }
  for (const std::string& bytes : EncodeTypedChar(code, HzOff, Modes))
    SendTyped(bytes == "\r" ? ReturnBytes(Session.Line().Return) : bytes);
}

void TTermInput::Text(char32_t ch, uint32_t keyFlags) {
  if (KeyTaken && (keyFlags & KEY_TYPED)) return;
  Pending += ch;
  if (keyFlags & KEY_MORE) return;
  const std::u32string text = std::move(Pending);
  // A moved-from string has no guaranteed content, so it is emptied before the next commit adds to
  // it.
  Pending.clear();
  const TInputTerminal target = Target();
  std::string bytes;
  if (target.Emulation == TEmulation::Ansi) {
    if (keyFlags & KEY_ALT) bytes += AnsiAltPrefix;
    const THostEncoder& encoder = target.Encoder ? *target.Encoder : *Gb2312;
    TellNotSent(encoder.Encode(text, bytes));
    SendTyped(bytes);
    return;
  }
  // Today's emulation: Alt with a key is the menu's.
  if (keyFlags & KEY_ALT) return;
  // HZ is GB2312's, and so is the 8-bit form the HZ input modes clear bit 7 of.
  const bool gb2312 = !HzOff || !target.Encoder || target.Encoding == THostEncoding::Gb2312 ||
                      target.Encoding == THostEncoding::Hz;
  // On a GBK port, Off HZ takes the port's encoder and HZ on takes Gb2312. A null Encoder also
  // makes gb2312 true, so it is not dereferenced.
  const THostEncoder& encoder = gb2312 ? *Gb2312 : *target.Encoder;
  std::size_t missing = 0;
  for (const char32_t c : text) {
    bytes.clear();
    // One the line cannot carry is left out; the others still go, in order.
    if (encoder.Encode(std::u32string_view(&c, 1), bytes) != 0) {
      ++missing;
      continue;
    }
    // Each byte goes through Char for the input mode's form, without flags, so the KeyTaken test
    // cannot drop it halfway through a character.
    for (unsigned char b : bytes) Char(b);
  }
  TellNotSent(missing);
}

void TTermInput::KeyDown(int virtualKey, uint32_t keyFlags) {
  KeyTaken = false;
  const TInputTerminal target = Target();
  if (target.Emulation == TEmulation::Ansi) {
    const TAnsiKeyModes modes{target.CursorKeysApplication, target.KeypadApplication,
                              target.BackspaceSendsBs};
    const auto key = AnsiKeyOfVirtualKey(virtualKey, keyFlags & KEY_KEYPAD, keyFlags & KEY_SHIFT, modes);
    // A key with no sequence leaves KeyTaken false, so its characters are still sent by Char or
    // Text.
    if (!key) return;
    SendTyped(EncodeAnsiKey(*key, AnsiModifiers(keyFlags), modes));
    KeyTaken = true;
    return;
  }
  // GetKeyState is negative while the key is down.
  const bool ctrlDown = Host.GetKeyState(VK_CONTROL) < 0;
  if (auto bytes = EncodeKeyDown(virtualKey, ctrlDown)) SendTyped(*bytes);
}

void TTermInput::Pointer(const TMessage& msg) {
  if (!PointerView || !Selecting) return;
  const TSelectPoint at = PointerView->PointerCell(msg);
  switch (msg.Message) {
    case WM_LBUTTONDOWN:
      Selecting->Press(at, HiWord(msg.WParam) == 3 ? TSelectUnit::Line : TSelectUnit::Char);
      break;
    case WM_LBUTTONDBLCLK: Selecting->Press(at, TSelectUnit::Word); break;
    case WM_MOUSEMOVE: Selecting->Drag(at); break;
    case WM_LBUTTONUP: Selecting->Release(at); break;
    default: break;
  }
}

void TTermInput::SendTyped(std::string_view bytes) {
  if (bytes.empty()) return;
  Session.Send(bytes);
  if (Echo && Session.Line().LocalEcho) Echo(bytes);
}

// Picks the encoder by the same rules as Text and sends nothing itself.
TPasteBytes TTermInput::EncodePaste(std::string_view utf8) const {
  const TInputTerminal target = Target();
  TPasteBytes paste;
  if (target.Emulation == TEmulation::Ansi && target.Encoder)
    paste = EncodeHostPaste(utf8, *target.Encoder, target.BracketedPaste);
  else if (target.Emulation == TEmulation::Ansi)
    paste = EncodeHostPaste(utf8, *Gb2312, target.BracketedPaste);
  else if (HzOff && target.Encoder && target.Encoding != THostEncoding::Gb2312 &&
           target.Encoding != THostEncoding::Hz)
    paste = EncodeHostPaste(utf8, *target.Encoder, false);
  else
    paste = tavlin::EncodePaste(utf8, HzOff);
  // A line end is the paste's only CR (no encoding's multi-byte forms hold one).
  const std::string_view sends = ReturnBytes(Session.Line().Return);
  if (sends == "\r") return paste;
  std::string bytes;
  // Built in a second string, so a CR just inserted is not replaced again: "a\rb" with CR LF
  // becomes "a\r\nb".
  for (char c : paste.Bytes) c == '\r' ? bytes.append(sends) : bytes.append(1, c);
  paste.Bytes = std::move(bytes);
  return paste;
}

void TTermInput::SendPaste(const TPasteBytes& paste) {
  TellNotSent(paste.NotSent);
  // The transmit queue hands the line what it takes now and the rest poll after poll.
  Session.Transmit().WritePaste(paste.Bytes);
  // The echo gets the whole paste at once, even while part of it waits in the queue.
  if (Echo && Session.Line().LocalEcho) Echo(paste.Bytes);
}

void TTermInput::TellNotSent(std::size_t count) {
  if (count == 0) return;
  Bell.MessageBeep(0);
  Status.CountNotSent(count);
}

}  // namespace tavlin

// Copy (command 117) and Paste (118): the selection (app/selection_feature.h) copied, PRIMARY pasted
// by the middle button, and a paste sent through the transmit queue as it makes room, one poll
// after another; what the input encodes for.
#include "app/term_window.h"
#include "comm/port.h"

namespace tavlin {

TInputTerminal TTermWindow::InputTerminal() {
  TInputTerminal target;
  if (!Session.HasTerminal()) return target;
  const TPortTerminal& kind = Session.TerminalKind();
  target.Encoding = kind.Encoding;
  target.Encoder = &Session.Encoder();
  target.BackspaceSendsBs = kind.BackspaceSendsBs;
  if (TCellTerminal* cell = Session.CellTerminal()) {
    const TAnsiModes& modes = cell->Emulation().GetModes();
    target.Emulation = TEmulation::Ansi;
    target.CursorKeysApplication = modes.CursorKeysApplication;
    target.KeypadApplication = modes.KeypadApplication;
    target.BracketedPaste = modes.BracketedPaste;
  }
  return target;
}

// The pointer's messages go to the input, which turns them into selection changes.
void TTermWindow::WMLButtonDown(const TMessage& msg) { KeysIn.Pointer(msg); }
void TTermWindow::WMLButtonDblClk(const TMessage& msg) { KeysIn.Pointer(msg); }
void TTermWindow::WMMouseMove(const TMessage& msg) { KeysIn.Pointer(msg); }
void TTermWindow::WMLButtonUp(const TMessage& msg) { KeysIn.Pointer(msg); }

void TTermWindow::WMMButtonDown(const TMessage&) {
  if (Clipboard) Paste(Clipboard->Text(TClipboardKind::Primary));
}

void TTermWindow::CmCopy(const TMessage&) { Selection.Copy(); }

void TTermWindow::CmPaste(const TMessage&) {
  if (Clipboard) Paste(Clipboard->Text(TClipboardKind::Clipboard));
}

void TTermWindow::Paste(std::string_view utf8) {
  if (!Session.Port().IsOpen() || utf8.empty()) return;
  // Not into a File dump's lines: the dump's loop lets the keys through, the paste waits its turn.
  if (DumpRunning) {
    Bell.MessageBeep(0);
    return;
  }
  const TPasteBytes encoded = KeysIn.EncodePaste(utf8);
  // A large paste may hold the line for minutes: the user says first whether it goes.
  if (encoded.Bytes.size() > PasteAskAbove &&
      Box.MessageBox(PasteQuestion(encoded.Bytes.size(),
                                   Session.Port().Comm().PortCondition(CommDeviceName(Settings)).Line),
                     "Paste", MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
    return;
  if (!Session.Port().IsOpen()) return;  // the port went while the box was open
  KeysIn.SendPaste(encoded);
  ShowPasteProgress();
}

void TTermWindow::CmStopPaste(const TMessage&) {
  if (!PasteInFlight()) return;
  // What the line has not taken yet goes too; what was typed meanwhile goes next.
  Session.Transmit().StopPaste();
  Status.ShowPaste({});
}

void TTermWindow::ShowPasteProgress() {
  const TTransmitQueue& queue = Session.Transmit();
  Status.ShowPaste(queue.PasteGoing() ? PasteProgressText(queue.PasteOut(), queue.PasteTotal())
                                      : std::string());
}

}  // namespace tavlin

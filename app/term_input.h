#pragma once
// The input: what the keyboard types turned into bytes for the session in the input mode (Off HZ,
// HZ on, Auto HZ), pasted text encoded the same way, and the characters the line cannot carry told
// with the bell and counted on the status line. The window switches the modes (the view shows
// them) and hands the keys and pastes here.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "app/paste_text.h"
#include "app/session.h"
#include "app/status_report.h"
#include "core/bell.h"
#include "core/term_modes.h"
#include "platform/window_host.h"

namespace tavlin {

class TTermInput {
 public:
  TTermInput(IWindowHost& host, TTermModes& modes, TSession& session, TBell& bell, TStatusReport& status)
      : Host(host), Modes(modes), Session(session), Bell(bell), Status(status) {}

  // The input mode: Off HZ sends bytes as typed; HZ on and Auto HZ (Modes.AutoHzAfterReturn) send
  // ASCII as full-width GB2312 in HZ form and Chinese with bit 7 cleared.
  bool HzOff = true;
  void SetOffHz();
  void SetHzOn();
  // Auto HZ: HZ on, and "~{" after every Enter (the window sends one "~{" at the switch, once the
  // caret shows the new mode).
  void SetAutoHz();

  // Return sends the port's choice (CR, CR LF or LF); in Auto HZ "~{" follows it.
  void Char(Byte code);          // WM_CHAR: a typed or committed byte
  void KeyDown(int virtualKey);  // WM_KEYDOWN: the cursor keys' sequences, unless Ctrl is down
  // Pasted UTF-8 in the mode's form, its line ends as the port's Return; then, once the window let it go,
  // sent after the pastes still going and ahead of what was typed meanwhile, the characters GB2312 lacks
  // told.
  TPasteBytes EncodePaste(std::string_view utf8) const;
  void SendPaste(const TPasteBytes& paste);
  // Characters the line cannot carry: one typed (from an input method or a keyboard layout) or
  // pasted that has no GB2312 form is left out, as it must be, but not without a word: the bell
  // rings and the status line counts it.
  void TellNotSent(std::size_t count);

  // With the port's Local Echo on, what is typed and pasted is handed here as it is sent (the
  // window shows it through the session's Echo); the modem's commands are not.
  std::function<void(std::string_view sent)> Echo{};

 private:
  IWindowHost& Host;
  TTermModes& Modes;
  TSession& Session;
  TBell& Bell;
  TStatusReport& Status;

  void SendTyped(std::string_view bytes);
};

}  // namespace tavlin

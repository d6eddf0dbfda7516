#pragma once
// The input: what the keyboard types turned into bytes for the session, the pointer's messages into
// selection changes, pasted text encoded the same
// way, and the characters the line cannot carry told with the bell and counted on the status line.
// Every character typed, committed or pasted is encoded here, in the port's terminal: today's
// emulation in the input mode (Off HZ, HZ on, Auto HZ: GB2312, or the port's encoding in Off HZ), the
// ANSI emulation in the port's encoding with xterm's keys. The window switches the modes (the view
// shows them) and hands the keys and pastes here.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/paste_text.h"
#include "app/selection_feature.h"
#include "app/session.h"
#include "app/status_report.h"
#include "core/ansi_keys.h"
#include "core/bell.h"
#include "core/emulation.h"
#include "core/host_encoding.h"
#include "core/term_modes.h"
#include "platform/window_host.h"

namespace tavlin {

// The port's terminal as the input needs it: which emulation, the encoding and its encoder (none:
// GB2312's), what Backspace sends there, and the ANSI emulation's modes as the host set them.
struct TInputTerminal {
  TEmulation Emulation = TEmulation::Tavlin;
  THostEncoding Encoding = THostEncoding::Gb2312;
  const THostEncoder* Encoder = nullptr;
  bool BackspaceSendsBs = false;
  bool CursorKeysApplication = false, KeypadApplication = false, BracketedPaste = false;
};

class TTermInput {
 public:
  TTermInput(IWindowHost& host, TTermModes& modes, TSession& session, TBell& bell, TStatusReport& status)
      : Host(host),
        Modes(modes),
        Session(session),
        Bell(bell),
        Status(status),
        Gb2312(MakeHostEncoder(THostEncoding::Gb2312)) {}

  // The port's terminal, asked at each key and paste; without it, today's emulation in GB2312.
  std::function<TInputTerminal()> Terminal{};

  // The input mode: Off HZ sends bytes as typed; HZ on and Auto HZ (Modes.AutoHzAfterReturn) send
  // ASCII as full-width GB2312 in HZ form and Chinese with bit 7 cleared. The ANSI emulation has
  // none: it sends in the port's encoding.
  bool HzOff = true;
  void SetOffHz();
  void SetHzOn();
  // Auto HZ: HZ on, and "~{" after every Enter (the window sends one "~{" at the switch, once the
  // caret shows the new mode).
  void SetAutoHz();

  // Return sends the port's choice (CR, CR LF or LF); in Auto HZ "~{" follows it.
  void Char(Byte code, uint32_t keyFlags = 0);  // WM_CHAR: a key's control code, or a byte typed
  // WM_UNICHAR: a character typed or committed, encoded for the port with those that came before it
  // with KEY_MORE. In today's emulation one that has no form there is left out (with one bell for
  // them all, and the count) and an Alt combination's is the menu's; in the ANSI one it goes as "?"
  // (counted) and Alt puts ESC before it.
  void Text(char32_t ch, uint32_t keyFlags = 0);
  // WM_KEYDOWN: today's emulation sends the cursor keys' sequences unless Ctrl is down; the ANSI one
  // xterm's keys, and then the characters the same key press types are not sent.
  void KeyDown(int virtualKey, uint32_t keyFlags = 0);
  // Pasted UTF-8 in the mode's form, its line ends as the port's Return (bracketed when the ANSI
  // host asked); then, once the window let it go, sent after the pastes still going and ahead of
  // what was typed meanwhile, the characters the encoding lacks told.
  TPasteBytes EncodePaste(std::string_view utf8) const;
  void SendPaste(const TPasteBytes& paste);
  // Characters the line cannot carry: one typed (from an input method or a keyboard layout) or
  // pasted that has no form in the encoding is left out or sent as "?", but not without a word:
  // the bell rings and the status line counts it.
  void TellNotSent(std::size_t count);

  // The pointer over the screen, for the selection: the view tells the cell under it. Without them the
  // pointer's messages do nothing.
  void AttachPointer(const TTermView& view, TSelectionFeature& selection) {
    PointerView = &view;
    Selecting = &selection;
  }
  // WM_LBUTTONDOWN (a click, or the third of a series: a line), WM_LBUTTONDBLCLK (a word),
  // WM_MOUSEMOVE with the button down (a drag) and WM_LBUTTONUP (PRIMARY set).
  void Pointer(const TMessage& msg);

  // With the port's Local Echo on, what is typed and pasted is handed here as it is sent (the
  // window shows it through the session's Echo); the modem's commands are not.
  std::function<void(std::string_view sent)> Echo{};

 private:
  IWindowHost& Host;
  TTermModes& Modes;
  TSession& Session;
  TBell& Bell;
  TStatusReport& Status;
  std::unique_ptr<THostEncoder> Gb2312;  // today's input modes' encoding
  const TTermView* PointerView = nullptr;
  TSelectionFeature* Selecting = nullptr;
  std::u32string Pending;  // characters of a commit whose last has not come
  bool KeyTaken = false;   // the ANSI emulation sent the last key press whole: its characters go nowhere

  TInputTerminal Target() const { return Terminal ? Terminal() : TInputTerminal{}; }
  void SendTyped(std::string_view bytes);
};

}  // namespace tavlin

// The commands that open dialogs: Dial, Configure, Change HZ delimiter, Screen save, File dump,
// Help Topics and About. The dialogs and their logic live in settings/, comm/ and files/; here the
// window lends them its session (the port for the Configuration dialog, the transmit queue for the
// dial string and the dump), its settings and its loop.
#include "app/term_window.h"
#include "comm/dial_dialog.h"
#include "files/file_dump.h"
#include "platform/dialog_template.h"
#include "settings/configure_dialog.h"
#include "settings/delimiter_dialog.h"

namespace tavlin {

void TTermWindow::CmDial(const TMessage&) {
  if (Dialogs) RunDialDialog(*Dialogs, Settings, Session.Transmit());
}

void TTermWindow::CmConfigure(const TMessage&) {
  if (!Dialogs) return;
  RunConfigureDialog(*Dialogs, Settings, Session.Port());
  // Another port has a terminal of its own, and a port opened anew is told the one it has.
  FollowPortTerminal();
}

void TTermWindow::CmChangeDelimiter(const TMessage&) {
  if (Dialogs) RunDelimiterDialog(*Dialogs, Modes.HzDelimiters, [this] { CmRedraw(); });
}

void TTermWindow::CmScreenSave(const TMessage&) {
  // The ANSI screen's rows in the host's encoding; today's as stored.
  if (Dialogs)
    ScreenSave.Run(Session.Terminal(), Session.CellTerminal() ? &Session.Encoder() : nullptr, *Dialogs, Box);
}

void TTermWindow::CmFileDump(const TMessage&) {
  if (!Dialogs || !Loop || DumpRunning) return;
  // Not while a paste is still going out (the dump waits for room the paste would fill), nor while
  // Hang Up holds DTR low.
  if (PasteWaiting() || Session.HangingUp()) {
    Bell.MessageBeep(0);
    return;
  }
  TDumpHooks hooks;
  // While the dump waits for room the window goes on: messages first, then the port's echo, then a
  // sleep until the port or the desktop has something. It sleeps only while bytes wait to go out,
  // so that the port's descriptor wakes it as room comes; with the queue drained nothing would.
  hooks.Pump = [this](std::optional<std::chrono::milliseconds> longest) {
    if (Loop->PeekMessage() || Destroyed()) return;
    PollComm();
    if (!Session.Port().IsOpen() || !Session.Port().WantsWrite()) return;
    if (longest)
      Loop->WaitMessageFor(*longest);
    else
      Loop->WaitMessage();
  };
  hooks.StopRequested = [this] {
    int code = 0;
    return CloseAfterDump || SessionEnding || Destroyed() || Loop->QuitReceived(code);
  };
  DumpRunning = true;
  RunFileDump(*Dialogs, Box, Session.Transmit(), hooks);
  DumpRunning = false;
  // An ended session closes without asking, from the loop.
  if (CloseAfterDump && !Destroyed() && !SessionEnding) {
    CloseAfterDump = false;
    CloseWindow();
  }
}

void TTermWindow::CmHelpTopics(const TMessage&) {
  if (Dialogs) Dialogs->ShowHelp(HelpDocumentName);
}

void TTermWindow::CmAbout(const TMessage&) {
  if (!Dialogs) return;
  TTransferRecord none;
  Dialogs->ExecDialog(DialogTemplate("ABOUT"), none);
}

}  // namespace tavlin

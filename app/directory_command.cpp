// The Directory command: the dialog of comm/directory_dialog.h, and the dial of the entry chosen
// there on the port in use, through its modem or as its line for the rest of the run.
#include "app/term_window.h"
#include "comm/directory_dial.h"
#include "comm/directory_dialog.h"
#include "comm/modem.h"
#include "core/emulation.h"

namespace tavlin {

void TTermWindow::CmDirectory(const TMessage&) {
  if (Dialogs) RunDirectoryDialog(*Dialogs, Box, IniPath, [this](const TDirectoryEntry& e) { DialEntry(e); });
}

void TTermWindow::DialEntry(const TDirectoryEntry& entry) {
  const int index = Settings.CommPort >= '1' && Settings.CommPort <= '4' ? Settings.CommPort - '1' : 0;
  const TPortTerminal current = Session.PortTerminal();
  // Without a way to ask, the file is not taken for the user's own.
  const std::string notPrivate =
      WhyNotPrivate ? WhyNotPrivate(IniPath) : "whether the settings file is yours alone is not known";
  const TDirectoryDial plan =
      PlanDirectoryDial(entry, Session.Port().IsOpen() && Session.Port().HasModem(), current, notPrivate);
  // The entry's terminal in place of the one in use, its screen blank; told to the far end by the
  // session while the port is open.
  const TPortTerminal use = TerminalInUse(plan.Terminal);
  auto useTerminal = [this, &use] {
    if (use == Session.TerminalKind()) return;
    TermView.Attach(nullptr);
    Session.UseTerminal(use);
    TermView.Attach(&Session.Terminal());
  };
  auto refuse = [this](const std::string& why) {
    Bell.MessageBeep(0);
    Box.MessageBox(why, "Directory", MB_OK | MB_ICONEXCLAMATION);
  };
  switch (plan.Kind) {
    case TDirectoryDial::TKind::Refused: return refuse(plan.Text);
    case TDirectoryDial::TKind::Modem: {
      // As the Dial dialog sends it, with the entry's number; the Dial dialog's own number stays.
      TTermSettings dial = Settings;
      dial.PhoneNumber = plan.Text;
      useTerminal();
      SendDial(Session.Transmit(), dial);
      return;
    }
    case TDirectoryDial::TKind::Line: {
      if (!UseLine) return refuse(entry.Name + ": this window cannot change its port's line");
      Session.Port().Close();
      if (!UseLine(index, plan.Text, plan.RunsProgram)) {
        Session.Port().Open();
        return refuse(entry.Name + ": the port cannot take " + plan.Text);
      }
      // Told before the open, so that a program starts with its TERM and size.
      useTerminal();
      Comm.SetTerminal(index, TerminalTypeName(use.Emulation), use.Size.Cols, use.Size.Rows);
      Session.Port().Open();
      Session.FlushTransmit(Clock.Now());
      return;
    }
  }
}

}  // namespace tavlin

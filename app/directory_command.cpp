// The Directory command: the dialog of comm/directory_dialog.h, and the dial of the entry chosen
// there on the port in use, through its modem or as its line for the rest of the run.
#include "app/term_window.h"
#include "comm/directory_dial.h"
#include "comm/directory_dialog.h"
#include "comm/modem.h"
#include "core/emulation.h"

namespace tavlin {

namespace {

// The far end's terminal type and size for a port terminal: the Tavlin screen is 80 by 60.
void TellTerminal(ICommDriver& comm, int id, const TPortTerminal& terminal) {
  const bool ansi = terminal.Emulation == TEmulation::Ansi;
  comm.SetTerminal(id, TerminalTypeName(terminal.Emulation), ansi ? terminal.Size.Cols : 80,
                   ansi ? terminal.Size.Rows : 60);
}

}  // namespace

void TTermWindow::CmDirectory(const TMessage&) {
  if (Dialogs) RunDirectoryDialog(*Dialogs, Box, IniPath, [this](const TDirectoryEntry& e) { DialEntry(e); });
}

void TTermWindow::DialEntry(const TDirectoryEntry& entry) {
  const int index = Settings.CommPort >= '1' && Settings.CommPort <= '4' ? Settings.CommPort - '1' : 0;
  const TPortTerminal current = Ports ? Ports->Terminals[static_cast<std::size_t>(index)] : TPortTerminal{};
  // Without a way to ask, the file is not taken for the user's own.
  const std::string notPrivate =
      WhyNotPrivate ? WhyNotPrivate(IniPath) : "whether the settings file is yours alone is not known";
  const TDirectoryDial plan =
      PlanDirectoryDial(entry, Session.Port().IsOpen() && Session.Port().HasModem(), current, notPrivate);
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
      TellTerminal(Comm, Session.Port().PortId(), plan.Terminal);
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
      // Told before the open, so a program starts with its TERM and size.
      TellTerminal(Comm, index, plan.Terminal);
      Session.Port().Open();
      Session.FlushTransmit(Clock.Now());
      return;
    }
  }
}

}  // namespace tavlin

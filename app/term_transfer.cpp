// The window's share of the Transfer menu (the piece in app/transfer_feature.cpp) and of the line
// switches: the transfer moved on at every poll, and the switches kept in the settings file.
#include "app/term_window.h"
#include "platform/profile.h"
#include "settings/ports_section.h"

namespace tavlin {

void TTermWindow::PollTransfer() {
  std::string after;
  const bool running = Transfer.Running();
  TransferMoved = Transfer.Poll(Session.Port(), after);
  Session.HoldForTransfer(Transfer.Running());
  // The line is back: what was typed meanwhile goes now.
  if (running && !Transfer.Running()) Session.FlushTransmit(Clock.Now());
  if (after.empty()) return;
  // What the host sent once its program was done (its prompt) is the terminal's again.
  TermView.BeginReceivedPaint();
  Session.ShowReceived(after);
  TermView.EndReceivedPaint(false);
}

std::optional<std::chrono::milliseconds> TTermWindow::WakeAfter() const {
  const auto held = Session.HeldRemaining(Clock.Now());
  const auto transfer = Transfer.WakeAfter();
  if (held && transfer) return std::min(*held, *transfer);
  return held ? held : transfer;
}

void TTermWindow::SaveTransferSwitch(bool on) {
  std::string why;
  if (!WritePrivateProfileStrings({{TransfersSection, "Automatic ZMODEM", on ? "on" : "off"}}, IniPath,
                                  &why) &&
      Warn)
    Warn(std::string("Automatic ZMODEM=") + (on ? "on" : "off") + " is in use but not saved: " + why);
}

bool TTermWindow::SaveLineKey(const TLineKey& key, std::string& why) {
  return WritePrivateProfileStrings({{PortsSection, key.Key, key.Value}}, IniPath, &why);
}

}  // namespace tavlin

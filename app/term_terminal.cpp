// The port's terminal in the window: which one the settings' port wants, the Encoding and Emulation
// menus that switch it while connected (saved for the port), and their check marks.
#include <array>
#include <utility>

#include "app/term_window.h"
#include "settings/ports_section.h"

namespace tavlin {
namespace {

constexpr std::array<std::pair<int, THostEncoding>, 6> EncodingCommands{{
    {CM_ENCODING_GB2312, THostEncoding::Gb2312},
    {CM_ENCODING_GBK, THostEncoding::Gbk},
    {CM_ENCODING_GB18030, THostEncoding::Gb18030},
    {CM_ENCODING_BIG5, THostEncoding::Big5},
    {CM_ENCODING_UTF8, THostEncoding::Utf8},
    {CM_ENCODING_HZ, THostEncoding::Hz},
}};

}  // namespace

std::optional<THostEncoding> EncodingOfCommand(int command) {
  for (const auto& [id, encoding] : EncodingCommands)
    if (id == command) return encoding;
  return std::nullopt;
}

void TTermWindow::FollowPortTerminal(bool warn) {
  const TPortTerminal wanted = Session.PortTerminal();
  if (warn) WarnTerminalInUse(wanted);
  if (Session.Holds(wanted))
    Session.FollowTerminal(wanted);
  else
    SwitchTerminal([&] { Session.UseTerminal(wanted); });
  ShowTerminalMenu();
}

void TTermWindow::SwitchTerminal(const std::function<void()>& make) {
  // A selection's rows are the old screen's.
  Selection.Reset();
  TermView.Attach(nullptr);
  make();
  TermView.Attach(&Session.Terminal());
  // A window already on the desktop keeps its size: an ANSI screen switched to takes it.
  if (TermView.LoopRunning) FitTerminalToWindow(TMessage{WM_SIZE, SIZE_RESTORED, 0});
  if (Host.HasWindow()) TermView.Redraw();
}

void TTermWindow::WarnTerminalInUse(const TPortTerminal& wanted) {
  if (WarnedTerminalInUse || !Warn) return;
  if (const std::string why = TerminalInUseWarning(wanted); !why.empty()) {
    Warn(std::string("Com") + Settings.CommPort + ": " + why);
    WarnedTerminalInUse = true;
  }
}

void TTermWindow::CmEncoding(THostEncoding encoding) {
  TPortTerminal wanted = Session.PortTerminal();
  wanted.Encoding = encoding;
  ChooseTerminal(wanted);
}

void TTermWindow::CmEmulation(TEmulation emulation) {
  TPortTerminal wanted = Session.PortTerminal();
  wanted.Emulation = emulation;
  ChooseTerminal(wanted);
}

void TTermWindow::ChooseTerminal(const TPortTerminal& wanted) {
  // The same choice again keeps the screen as it is.
  if (wanted == Session.PortTerminal() && Session.Holds(wanted)) return;
  if (std::string why; !SavePortTerminal(IniPath, Settings.CommPort, wanted, &why) && Warn)
    Warn("the port's encoding and emulation were not saved in " + IniPath + ": " + why);
  WarnTerminalInUse(wanted);
  if (Session.Holds(wanted))
    Session.ChoosePortTerminal(wanted);
  else
    SwitchTerminal([&] { Session.ChoosePortTerminal(wanted); });
  ShowTerminalMenu();
}

void TTermWindow::ShowTerminalMenu() {
  const TPortTerminal& kind = Session.TerminalKind();
  for (const auto& [id, encoding] : EncodingCommands) Host.CheckMenuItem(id, encoding == kind.Encoding);
  Host.CheckMenuItem(CM_EMULATION_TAVLIN, kind.Emulation == TEmulation::Tavlin);
  Host.CheckMenuItem(CM_EMULATION_ANSI, kind.Emulation == TEmulation::Ansi);
}

}  // namespace tavlin

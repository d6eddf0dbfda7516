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

void TTermWindow::FollowPortTerminal() {
  const TPortTerminal wanted = Session.PortTerminal();
  if (!WarnedTerminalInUse && Warn) {
    if (const std::string why = TerminalInUseWarning(wanted); !why.empty()) {
      Warn(why);
      WarnedTerminalInUse = true;
    }
  }
  if (TerminalInUse(wanted) == Session.TerminalKind()) {
    Session.TellTerminal();
  } else {
    TermView.Attach(nullptr);
    Session.UseTerminal(wanted);
    TermView.Attach(&Session.Terminal());
    // What was selected lay on the old screen.
    Selection.Reset();
  }
  ShowTerminalMenu();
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
  if (wanted == Session.PortTerminal() && TerminalInUse(wanted) == Session.TerminalKind()) return;
  if (std::string why; !SavePortTerminal(IniPath, Settings.CommPort, wanted, &why) && Warn)
    Warn("the port's encoding and emulation were not saved in " + IniPath + ": " + why);
  if (!WarnedTerminalInUse && Warn) {
    if (const std::string why = TerminalInUseWarning(wanted); !why.empty()) {
      Warn(why);
      WarnedTerminalInUse = true;
    }
  }
  TermView.Attach(nullptr);
  Session.ChoosePortTerminal(wanted);
  TermView.Attach(&Session.Terminal());
  ShowTerminalMenu();
}

void TTermWindow::ShowTerminalMenu() {
  const TPortTerminal& kind = Session.TerminalKind();
  for (const auto& [id, encoding] : EncodingCommands) Host.CheckMenuItem(id, encoding == kind.Encoding);
  Host.CheckMenuItem(CM_EMULATION_TAVLIN, kind.Emulation == TEmulation::Tavlin);
  Host.CheckMenuItem(CM_EMULATION_ANSI, kind.Emulation == TEmulation::Ansi);
}

}  // namespace tavlin

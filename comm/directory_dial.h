#pragma once
// How a directory entry is dialled: a phone number (or a host for a modem on the internet) through
// the modem of the port in use, as the Dial dialog sends it; a telnet://, tcp://, modem:// or exec:
// address, or a HOST[:PORT] where no modem answers, as the line of the port for the rest of the run.
// The entry's encoding, emulation and size are the port's terminal from then on.
#include <string>

#include "platform/port_map.h"
#include "settings/directory.h"

namespace tavlin {

struct TDirectoryDial {
  enum class TKind { Modem, Line, Refused };
  TKind Kind = TKind::Refused;
  std::string Text;          // the number for the modem, the port's new device, or why not
  bool RunsProgram = false;  // Line: an exec: line
  TPortTerminal Terminal;    // the port's terminal with what the entry asks for
};

// portHasModem: a Hayes modem answers on the port in use. current: the port's terminal now.
// whyNotPrivate: why the settings file the entry comes from could have been written by someone else
// ("" when only the user could have), for an exec: entry, which runs its program only from a
// private file.
TDirectoryDial PlanDirectoryDial(const TDirectoryEntry& entry, bool portHasModem,
                                 const TPortTerminal& current, const std::string& whyNotPrivate);

}  // namespace tavlin

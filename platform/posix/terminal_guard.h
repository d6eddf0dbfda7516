#pragma once
// The terminals no port may be: the kernel's consoles (a modem string written there lands on the
// machine's screen or log, and raw mode breaks it), /dev/ptmx (each open makes a new pseudo-terminal
// master: no line is there) and the terminal this program was started from (the user's own shell
// would get the modem string and be left raw).
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/comm_driver.h"

namespace tavlin {

// A run of device numbers: Count minors from First's, on First's major.
struct TDeviceRun {
  dev_t First = 0;
  unsigned Count = 1;
  bool Holds(dev_t device) const;
};

// Refused always, whatever console the kernel uses now: /dev/console, /dev/ptmx and the virtual
// consoles tty0 to tty63 (major 4, minors 0 to 63).
std::vector<TDeviceRun> AlwaysConsoles();

struct TTerminalsToAvoid {
  // Refused as the system console. A test names stand-ins here instead of the machine's own.
  std::vector<TDeviceRun> ConsoleDevices = AlwaysConsoles();
  std::vector<dev_t> Consoles;      // the ttys the kernel writes its console to (a serial console)
  std::vector<dev_t> OwnTerminals;  // the controlling terminal, and the terminals of fds 0 to 2
};

// As this process finds them now: /sys/class/tty/console/active, /proc/self/stat, fds 0 to 2.
TTerminalsToAvoid SystemTerminalsToAvoid();

// SystemConsole or OwnTerminal for a character device that must not be a port, else None.
// /dev/tty (whichever terminal the process has) is refused always.
TOpenFailure RefusalFor(dev_t device, const TTerminalsToAvoid& avoid);

// The names in /sys/class/tty/console/active ("tty0 ttyS0\n").
std::vector<std::string> ParseConsoleList(std::string_view active);
// A device number as sysfs writes it ("4:64\n").
std::optional<dev_t> ParseDeviceNumber(std::string_view text);
// The controlling terminal's device number from the text of /proc/PID/stat; nullopt for none.
std::optional<dev_t> ControllingTerminal(std::string_view procStat);

}  // namespace tavlin

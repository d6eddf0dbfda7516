#pragma once
// The terminals no port may be: the kernel's console (a modem string written there lands in the
// system's console, and raw mode breaks it) and the terminal this program was started from (the
// user's own shell would get the modem string and be left raw).
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/comm_driver.h"

namespace tavlin {

struct TTerminalsToAvoid {
  std::vector<dev_t> Consoles;      // the ttys the kernel writes its console to
  bool AnyVirtualConsole = false;   // the console is tty0: whichever virtual console is in front
  std::vector<dev_t> OwnTerminals;  // the controlling terminal, and the terminals of fds 0 to 2
};

// As this process finds them now: /sys/class/tty/console/active, /proc/self/stat, fds 0 to 2.
TTerminalsToAvoid SystemTerminalsToAvoid();

// SystemConsole or OwnTerminal for a character device that must not be a port, else None.
// /dev/console and /dev/tty are refused always.
TOpenFailure RefusalFor(dev_t device, const TTerminalsToAvoid& avoid);

// The names in /sys/class/tty/console/active ("tty0 ttyS0\n").
std::vector<std::string> ParseConsoleList(std::string_view active);
// A device number as sysfs writes it ("4:64\n").
std::optional<dev_t> ParseDeviceNumber(std::string_view text);
// The controlling terminal's device number from the text of /proc/PID/stat; nullopt for none.
std::optional<dev_t> ControllingTerminal(std::string_view procStat);

}  // namespace tavlin

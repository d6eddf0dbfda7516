// comm-hangup-probe DEVICE LOCKDIR: opens DEVICE as Com1 with the real driver, hangs up as the
// Hang Up command does, and closes, for a test to watch under strace what reaches the device.
#include <cstdio>

#include "comm/modem.h"
#include "comm/port_link.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/termios_comm.h"

int main(int argc, char** argv) {
  using namespace tavlin;
  if (argc != 3) {
    std::fputs("usage: comm-hangup-probe DEVICE LOCKDIR\n", stderr);
    return 2;
  }
  TPortMap map;
  map.Devices[0] = argv[1];
  TTermiosOptions options;
  options.LockDir = argv[2];
  TTermiosComm comm(map, options);
  TTermSettings settings;
  TPortLink port(comm, settings);
  port.Open();
  if (!port.IsOpen()) return 1;
  TSystemClock clock;
  HangUp(port, clock, TTermModes{});
  port.Close();
  return 0;
}

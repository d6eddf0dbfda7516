// comm-hangup-probe DEVICE LOCKDIR [break]: opens DEVICE as Com1 with the real driver, hangs up as
// the Hang Up command does (or, with "break", sends a break as Send Break does), and closes, for a
// test to watch under strace what reaches the device.
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

#include "comm/modem.h"
#include "comm/port_link.h"
#include "platform/posix/termios_comm.h"

int main(int argc, char** argv) {
  using namespace tavlin;
  const bool sendBreak = argc == 4 && std::string_view(argv[3]) == "break";
  if (argc != 3 && !sendBreak) {
    std::fputs("usage: comm-hangup-probe DEVICE LOCKDIR [break]\n", stderr);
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
  if (sendBreak) {
    // As the window does it: the line held at space, let go by a tick once the break's time is over.
    TSendBreak brk;
    brk.Start(port, std::chrono::steady_clock::now());
    while (!brk.Tick(port, std::chrono::steady_clock::now()))
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    port.Close();
    return 0;
  }
  // As the window does it: DTR dropped, and raised again by a tick once its second is over.
  THangUp hangUp;
  hangUp.Start(port, TTermModes{}, std::chrono::steady_clock::now());
  while (!hangUp.Tick(port, std::chrono::steady_clock::now()))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  port.Close();
  return 0;
}

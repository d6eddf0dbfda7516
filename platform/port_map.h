#pragma once
// Which device each of Com1..Com4 is, and at what speed and flow control when the user says so:
// what the POSIX comm driver opens for a port name. Its defaults are the first four serial ports.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/emulation.h"
#include "core/host_encoding.h"
#include "core/line_ends.h"
#include "platform/comm_driver.h"

namespace tavlin {

// What the window does with a port's line: received LF or CR as CR LF ("Com1 Receive LF=crlf",
// "Com1 Receive CR=crlf"), Return sent as CR, CR LF or LF ("Com1 Send Return=crlf"), and what is
// sent shown as the host would echo it ("Com1 Local Echo=on").
struct TPortLine {
  TReceiveMap Receive;
  TReturnSends Return = TReturnSends::Cr;
  bool LocalEcho = false;
};

// The terminal a port's host is met with: its encoding ("Com1 Encoding=gbk"), its emulation
// ("Com1 Emulation=ansi"), the ANSI screen's size when the window does not give one
// ("Com1 Size=80x24"), and what Backspace sends there ("Com1 Backspace=bs"; DEL by default).
struct TPortTerminal {
  THostEncoding Encoding = THostEncoding::Gb2312;
  TEmulation Emulation = TEmulation::Tavlin;
  TScreenSize Size{};
  bool BackspaceSendsBs = false;
  friend bool operator==(const TPortTerminal&, const TPortTerminal&) = default;
};

struct TPortMap {
  std::array<std::string, 4> Devices{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
  // Used instead of the speed of the definition string when set (115200); 0: not set.
  std::array<uint32_t, 4> Speeds{};
  // Used instead of the definition string's flow control (none) when set.
  std::array<std::optional<TFlowControl>, 4> Flows{};
  // A device with no modem on it ("Com1 Modem=none": a board's console, a router): no modem
  // initial sequence is sent to it.
  std::array<bool, 4> NoModem{};
  // A network line connects again this many seconds after its host closed ("Com1 Reconnect=10";
  // 0: not), and says NOP when idle this long ("Com1 KeepAlive=60"; 0: never).
  std::array<uint32_t, 4> ReconnectSeconds{};
  std::array<uint32_t, 4> KeepAliveSeconds{};
  // A device that went away is waited for and reopened when it is back, unless "Com1 Reconnect=0".
  std::array<bool, 4> NoReconnect{};
  // The line's ends and echo, for the hosts that want them otherwise than as received and typed.
  std::array<TPortLine, 4> Lines{};
  std::array<TPortTerminal, 4> Terminals{};
};

}  // namespace tavlin

#pragma once
// What a port's device names when it is not a device path: a network host to reach, or a program to
// run as the line. Read from the "Ports" section and from --device.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

enum class TLineKind : uint8_t { Device, Telnet, Tcp, Program, Modem };

struct TLineAddress {
  TLineKind Kind = TLineKind::Device;
  std::string Host;               // a name, an IPv4 address or an IPv6 address without its brackets
  uint16_t Port = 0;              // telnet's 23 when telnet:// names none
  std::vector<std::string> Argv;  // Program: the program and its arguments
};

// "telnet://HOST[:PORT]" and "tcp://HOST:PORT" (an IPv6 address in brackets: "telnet://[::1]:2323");
// "modem://", a Hayes modem that dials over the internet; "exec:PROGRAM ARGS...", split at blanks as a shell
// would but with nothing else of a shell: quotes
// ('...' and "...") group, a backslash takes the next character as it is, and no variable, glob or
// redirection means anything; anything else is a device path. Nothing, with Error set, for an
// address that is not whole: no host, a port that is no number from 1 to 65535, a tcp:// without a
// port, an unknown scheme, an exec: without a program or with an open quote.
std::optional<TLineAddress> ParseLineAddress(std::string_view device, std::string* error = nullptr);

// True for a line that runs a program: such a device is taken only from the command line or from a
// settings file only the user can have written.
inline bool RunsAProgram(std::string_view device) { return device.starts_with("exec:"); }

}  // namespace tavlin

#pragma once
// What a port's device names when it is not a device path: a network host to reach. Read from the
// "Ports" section and from --device.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin {

enum class TLineKind : uint8_t { Device, Telnet, Tcp };

struct TLineAddress {
  TLineKind Kind = TLineKind::Device;
  std::string Host;   // a name, an IPv4 address or an IPv6 address without its brackets
  uint16_t Port = 0;  // telnet's 23 when telnet:// names none
};

// "telnet://HOST[:PORT]" and "tcp://HOST:PORT" (an IPv6 address in brackets: "telnet://[::1]:2323");
// anything without a scheme is a device path. Nothing, with Error set, for an address that is not
// whole: no host, a port that is no number from 1 to 65535, a tcp:// without a port, an unknown scheme.
std::optional<TLineAddress> ParseLineAddress(std::string_view device, std::string* error = nullptr);

}  // namespace tavlin

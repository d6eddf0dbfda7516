// Which ports name a network host, and what a malformed address is told.
#include "platform/line_address.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

// Runs tables of address strings through ParseLineAddress and compares each result in full. Good
// network addresses are checked for kind, host and port, good program lines for their split
// arguments, and bad ones for the exact text left in the error string. Each row parses on its own
// with a fresh error string, so the rows share no state and their order does not matter.
TEST(LineAddress, KindsHostsAndPorts) {
  struct TCase {
    const char* Device;
    TLineKind Kind;
    const char* Host;
    uint16_t Port;
  } cases[] = {
      {"/dev/ttyUSB0", TLineKind::Device, "/dev/ttyUSB0", 0},
      {"/dev/serial/by-id/usb-FTDI:x", TLineKind::Device, "/dev/serial/by-id/usb-FTDI:x", 0},
      {"telnet://bbs.example.org", TLineKind::Telnet, "bbs.example.org", 23},
      {"telnet://bbs.example.org:2323", TLineKind::Telnet, "bbs.example.org", 2323},
      {"telnet://bbs.example.org/", TLineKind::Telnet, "bbs.example.org", 23},
      {"telnet://[::1]:2323", TLineKind::Telnet, "::1", 2323},
      {"telnet://[fe80::1]", TLineKind::Telnet, "fe80::1", 23},
      {"tcp://127.0.0.1:4000", TLineKind::Tcp, "127.0.0.1", 4000},
      {"tcp://[::1]:65535", TLineKind::Tcp, "::1", 65535},
      {"modem://", TLineKind::Modem, "", 0},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto a = ParseLineAddress(c.Device, &error);
    // A failed parse gives an empty result, so this has to stop the test before a-> is used below.
    ASSERT_TRUE(a) << c.Device << ": " << error;
    EXPECT_EQ(a->Kind, c.Kind) << c.Device;
    EXPECT_EQ(a->Host, c.Host) << c.Device;
    EXPECT_EQ(a->Port, c.Port) << c.Device;
  }
}

TEST(LineAddress, ProgramsSplitAsAShellWouldWithoutItsPowers) {
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"exec:ssh bbs.example.org", {"ssh", "bbs.example.org"}},
      {"exec:  ssh   -p 2222\tbbs ", {"ssh", "-p", "2222", "bbs"}},
      {"exec:vendor-tool --title 'My board' \"a \\\"b\\\"\"",
       {"vendor-tool", "--title", "My board", "a \"b\""}},
      {"exec:sh -c 'echo $HOME; rm -rf x' >out", {"sh", "-c", "echo $HOME; rm -rf x", ">out"}},
      {"exec:a\\ b ''", {"a b", ""}},
  };
  for (const auto& [device, argv] : cases) {
    std::string error;
    const auto a = ParseLineAddress(device, &error);
    ASSERT_TRUE(a) << device << ": " << error;
    EXPECT_EQ(a->Kind, TLineKind::Program);
    EXPECT_EQ(a->Argv, argv) << device;
    EXPECT_TRUE(RunsAProgram(device));
  }
  // The prefix counts only at the start of the address, not inside a path.
  EXPECT_FALSE(RunsAProgram("/dev/exec:x"));
}

TEST(LineAddress, MalformedOnesAreToldWhy) {
  const std::pair<const char*, const char*> cases[] = {
      {"ssh://host", "unknown kind of line \"ssh://\" (telnet://, tcp:// or modem://)"},
      {"modem://bbs", "modem:// takes nothing after it: the number is dialled"},
      {"telnet://", "no host named"},
      {"telnet://:23", "no host named"},
      {"telnet://host:", "no port after \":\""},
      {"telnet://host:0", "not a port from 1 to 65535: 0"},
      {"telnet://host:65536", "not a port from 1 to 65535: 65536"},
      {"telnet://host:23x", "not a port from 1 to 65535: 23x"},
      {"telnet://::1", "an IPv6 address goes in brackets"},
      {"telnet://[::1", "an IPv6 address without its \"]\""},
      {"telnet://[::1]x", "after \"]\" only \":PORT\" may follow"},
      {"tcp://host", "tcp:// needs a port: tcp://HOST:PORT"},
      {"telnet://user@host", "not a host name: user@host"},
      {"exec:", "exec: names no program"},
      {"exec:   ", "exec: names no program"},
      {"exec:'' x", "exec: names no program"},
      {"exec:ssh 'bbs", "exec: a quote (') left open"},
  };
  for (const auto& [device, why] : cases) {
    std::string error;
    EXPECT_FALSE(ParseLineAddress(device, &error)) << device;
    // The whole message is compared, so a change of wording in the parser has to be made in this
    // table too.
    EXPECT_EQ(error, why) << device;
  }
}

}  // namespace
}  // namespace tavlin

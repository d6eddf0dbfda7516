// What the far end of a line is told of the terminal: a telnet host's TTYPE and NAWS, a program's
// TERM and pseudo-terminal size, at the start and whenever the driver is told another.
#include <poll.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/lines/telnet_protocol.h"
#include "platform/posix/stream_comm.h"
#include "tests/support/loopback_host.h"

namespace tavlin {
namespace {

using namespace std::chrono;
using namespace telnet;

std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

std::string Naws(int cols, int rows) {
  return B({Iac, Sb, OptNaws, cols >> 8, cols & 0xFF, rows >> 8, rows & 0xFF, Iac, Se});
}
std::string TtypeIsAnswer(const std::string& type) {
  return B({Iac, Sb, OptTtype, TtypeIs}) + type + B({Iac, Se});
}
const std::string TtypeSendRequest = B({Iac, Sb, OptTtype, TtypeSend, Iac, Se});

bool PumpUntil(TStreamComm& comm, int id, const std::function<bool()>& done) {
  const auto end = steady_clock::now() + seconds(5);
  while (!done()) {
    if (steady_clock::now() > end) return false;
    const int fd = comm.Descriptor(id);
    pollfd p{fd, static_cast<short>(fd >= 0 && comm.WantsRead(id) ? POLLIN : 0), 0};
    ::poll(fd >= 0 ? &p : nullptr, fd >= 0 ? 1 : 0, 10);
    if (p.revents) comm.PumpReceive(id);
  }
  return true;
}

std::string ReadAll(TStreamComm& comm, int id) {
  std::string got;
  Byte buffer[512];
  while (int n = comm.ReadComm(id, buffer, sizeof buffer))
    got.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
  return got;
}

// The host's side of a connect: the client's offers read, TTYPE and NAWS agreed, the type asked for.
// Returns what the client answered up to its type.
std::string Handshake(testing::TLoopbackHost& host, TStreamComm& comm, int id) {
  EXPECT_TRUE(host.Accept());
  EXPECT_TRUE(PumpUntil(comm, id, [&] { return comm.LineState("Com1") == "connected"; }));
  host.ReadUntil(B({Iac, Do, OptEcho}));
  host.Send(B({Iac, Do, OptTtype, Iac, Do, OptNaws}) + TtypeSendRequest);
  std::string answer;
  PumpUntil(comm, id, [&] {
    answer += host.Drain();
    return answer.find(B({Iac, Sb, OptTtype})) != std::string::npos && answer.size() >= 2 &&
           answer.substr(answer.size() - 2) == B({Iac, Se});
  });
  return answer;
}

// The host sends bytes and reads the client's answer, which ends a subnegotiation, while the driver
// runs.
std::string Ask(testing::TLoopbackHost& host, TStreamComm& comm, int id, const std::string& request) {
  host.Send(request);
  std::string answer;
  PumpUntil(comm, id, [&] {
    answer += host.Drain();
    return answer.size() >= 2 && answer.substr(answer.size() - 2) == B({Iac, Se});
  });
  return answer;
}

TEST(FarTerminal, ATelnetHostLearnsTypeAndSizeAtConnect) {
  struct TCase {
    const char* What;
    TEmulation Emulation;  // the port's settings
    TScreenSize Size;
    bool SetBeforeOpen;  // SetTerminal("VT100", 132, 43) on the port before it opens
    std::string Told;
  } cases[] = {
      {"nothing said: ANSI and the 80 x 60 screen",
       TEmulation::Tavlin,
       {},
       false,
       Naws(80, 60) + TtypeIsAnswer("ANSI")},
      {"the port's ANSI emulation and size",
       TEmulation::Ansi,
       {100, 30},
       false,
       Naws(100, 30) + TtypeIsAnswer("XTERM-256COLOR")},
      {"told before the open", TEmulation::Ansi, {100, 30}, true, Naws(132, 43) + TtypeIsAnswer("VT100")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    testing::TLoopbackHost host;
    TPortMap map;
    map.Devices[0] = "telnet://127.0.0.1:" + std::to_string(host.Port());
    map.Terminals[0].Emulation = c.Emulation;
    map.Terminals[0].Size = c.Size;
    TStreamComm comm(map);
    if (c.SetBeforeOpen) comm.SetTerminal(0, "VT100", 132, 43);
    const int id = comm.OpenComm("Com1", 1024, 4096);
    ASSERT_EQ(id, 0);
    EXPECT_EQ(Handshake(host, comm, id), c.Told);
  }
}

TEST(FarTerminal, ATelnetHostHearsEveryChangeOnceAndOnlyWhenAgreed) {
  testing::TLoopbackHost host;
  TStreamComm comm(TPortMap{{"telnet://127.0.0.1:" + std::to_string(host.Port())}});
  const int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_EQ(Handshake(host, comm, id), Naws(80, 60) + TtypeIsAnswer("ANSI"));

  comm.SetTerminal(id, "XTERM-256COLOR", 300, 255);
  EXPECT_EQ(host.ReadUntil(B({Iac, Se})), B({Iac, Sb, OptNaws, 1, 44, 0, 255, 255, Iac, Se}))
      << "the size at once, a 255 in it doubled";
  EXPECT_EQ(Ask(host, comm, id, TtypeSendRequest), TtypeIsAnswer("XTERM-256COLOR"))
      << "the new type when asked";

  // The same size again, or a size that is no size, tells nothing; a bad type is not taken.
  comm.SetTerminal(id, "XTERM-256COLOR", 300, 255);
  comm.SetTerminal(id, "BAD\x1b[", 0, -5);
  comm.SetTerminal(id, "", 70000, 0);
  EXPECT_EQ(Ask(host, comm, id, B({Iac, Dont, OptNaws}) + TtypeSendRequest),
            B({Iac, Wont, OptNaws}) + TtypeIsAnswer("XTERM-256COLOR"));
  // NAWS refused now: a change is no longer told.
  comm.SetTerminal(id, "ANSI", 90, 20);
  host.Send("x");
  ASSERT_TRUE(PumpUntil(comm, id, [&] { return ReadAll(comm, id) == "x"; }));
  EXPECT_EQ(host.Drain(), "");
}

// A size told while the line waits to connect again goes to the new connection only once NAWS is
// agreed on it: nothing of the old connection's agreement comes before the offers.
TEST(FarTerminal, ASizeToldWhileReconnectingWaitsForTheNewAgreement) {
  testing::TLoopbackHost host;
  TStreamOptions options;
  options.Reconnect[0] = milliseconds(50);
  TStreamComm comm(TPortMap{{"telnet://127.0.0.1:" + std::to_string(host.Port())}}, options);
  const int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_EQ(Handshake(host, comm, id), Naws(80, 60) + TtypeIsAnswer("ANSI"));
  host.Close();
  ASSERT_TRUE(PumpUntil(comm, id, [&] { return comm.LineState("Com1") != "connected"; }));
  comm.SetTerminal(id, "VT100", 100, 40);
  // The listener's backlog completes the connection before the host takes it.
  ASSERT_TRUE(PumpUntil(comm, id, [&] { return comm.LineState("Com1") == "connected"; }));
  ASSERT_TRUE(host.Accept());
  EXPECT_EQ(host.ReadUntil(B({Iac, Do, OptEcho})),
            B({Iac,     Will, OptBinary, Iac,       Will, OptSga, Iac,    Will, OptTtype, Iac,    Will,
               OptNaws, Iac,  Do,        OptBinary, Iac,  Do,     OptSga, Iac,  Do,       OptEcho}));
  EXPECT_EQ(Ask(host, comm, id, B({Iac, Do, OptTtype, Iac, Do, OptNaws}) + TtypeSendRequest),
            Naws(100, 40) + TtypeIsAnswer("VT100"));
}

TEST(FarTerminal, AProgramGetsTermAndItsWindowSize) {
  struct TCase {
    const char* What;
    TEmulation Emulation;
    bool SetBeforeOpen;  // SetTerminal("VT100", 132, 43)
    const char* Seen;
  } cases[] = {
      {"nothing said", TEmulation::Tavlin, false, "ansi\r\n60 80\r\n"},
      {"the port's ANSI emulation", TEmulation::Ansi, false, "xterm-256color\r\n24 80\r\n"},
      {"told before the open", TEmulation::Tavlin, true, "vt100\r\n43 132\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TPortMap map;
    map.Devices[0] = "exec:sh -c 'echo \"$TERM\"; stty size'";
    map.Terminals[0].Emulation = c.Emulation;
    TStreamOptions options;
    options.MayRunProgram[0] = true;
    TStreamComm comm(map, options);
    if (c.SetBeforeOpen) comm.SetTerminal(0, "VT100", 132, 43);
    const int id = comm.OpenComm("Com1", 1024, 4096);
    ASSERT_EQ(id, 0);
    std::string seen;
    ASSERT_TRUE(PumpUntil(comm, id, [&] {
      seen += ReadAll(comm, id);
      return comm.DeviceGone(id);
    }));
    seen += ReadAll(comm, id);
    EXPECT_EQ(seen, c.Seen);
  }
}

TEST(FarTerminal, AProgramIsSignalledWhenTheSizeChanges) {
  TPortMap map;
  map.Devices[0] = "exec:sh -c 'trap \"stty size\" WINCH; echo ready; while :; do sleep 0.05; done'";
  TStreamOptions options;
  options.MayRunProgram[0] = true;
  TStreamComm comm(map, options);
  const int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_EQ(id, 0);
  std::string seen;
  ASSERT_TRUE(PumpUntil(comm, id, [&] {
    seen += ReadAll(comm, id);
    return seen.find("ready\r\n") != std::string::npos;
  }));
  comm.SetTerminal(id, "XTERM-256COLOR", 120, 40);
  ASSERT_TRUE(PumpUntil(comm, id, [&] {
    seen += ReadAll(comm, id);
    return seen.find("40 120\r\n") != std::string::npos;
  })) << seen;
  comm.Resize(100, 30);
  ASSERT_TRUE(PumpUntil(comm, id, [&] {
    seen += ReadAll(comm, id);
    return seen.find("30 100\r\n") != std::string::npos;
  })) << seen;
  EXPECT_EQ(comm.EscapeCommFunction(id, CLRDTR), 0);
}

}  // namespace
}  // namespace tavlin

// Network lines through the comm driver's calls, against hosts this test plays on the loopback.
#include "platform/posix/stream_comm.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/lines/telnet_protocol.h"
#include "platform/posix/unique_fd.h"
#include "tests/support/loopback_host.h"

namespace tavlin {
namespace {

using namespace std::chrono;
using namespace telnet;

// Drives TStreamComm through the calls of a comm driver while the test itself plays the host on a
// loopback socket, or lets a program on its own terminal be the line. Nothing moves in the
// background for a test to wait on: PumpUntil polls the port's descriptor and hands what is ready
// to PumpReceive and PumpTransmit until a condition holds. A typical test opens Com1, accepts the
// connection, pumps until the line is connected and then compares bytes at both ends. Options for
// reconnecting, keep-alive and programs are set per port, with index 0 for Com1.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

// Only Com1 is set. The other ports keep the map's defaults, and the first test relies on Com2
// being a device path.
TPortMap MapWith(const std::string& device) {
  TPortMap map;
  map.Devices[0] = device;
  return map;
}

// Runs the driver as the event loop does until done() or five seconds have passed.
bool PumpUntil(TStreamComm& comm, int id, const std::function<bool()>& done) {
  const auto end = steady_clock::now() + seconds(5);
  // The condition is tested before any pumping, so one that already holds returns true at once. It
  // is called every round and may itself read from the driver, as some tests do to gather output.
  while (!done()) {
    if (steady_clock::now() > end) return false;
    // Asked anew each round, because the descriptor changes when a line closes and connects again.
    // While there is none, the loop only waits ten milliseconds.
    const int fd = comm.Descriptor(id);
    if (fd >= 0) {
      pollfd p{
          fd, static_cast<short>((comm.WantsRead(id) ? POLLIN : 0) | (comm.WantsWrite(id) ? POLLOUT : 0)), 0};
      ::poll(&p, 1, 10);
      // poll reports a hang-up or an error even when only writing was asked for, and PumpReceive
      // has to run then for the driver to notice the end.
      if (p.revents & (POLLIN | POLLHUP | POLLERR)) comm.PumpReceive(id);
      if (p.revents & POLLOUT) comm.PumpTransmit(id);
    } else {
      ::poll(nullptr, 0, 10);
    }
  }
  return true;
}

std::string ReadAll(TStreamComm& comm, int id) {
  std::string got;
  Byte buffer[512];
  // A return of 0 means the queue is empty and ends the loop, so output longer than the buffer is
  // gathered in pieces.
  while (int n = comm.ReadComm(id, buffer, sizeof buffer))
    got.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
  return got;
}

TEST(StreamComm, TcpLineCarriesRawBytesAndEndsWhenTheHostCloses) {
  testing::TLoopbackHost host;
  TStreamComm comm(MapWith("tcp://127.0.0.1:" + std::to_string(host.Port())));
  EXPECT_TRUE(comm.Serves(0));
  EXPECT_FALSE(comm.Serves(1)) << "Com2 is a device path";
  const int id = comm.OpenComm("COM1", 1024, 4096);
  ASSERT_EQ(id, 0);
  EXPECT_EQ(comm.LineState("COM1"), "connecting");
  // Written before the host answered: it waits and goes first.
  const std::string early = B({'A', 'T', 0xFF, '\r'});
  EXPECT_EQ(comm.WriteComm(id, reinterpret_cast<const Byte*>(early.data()), 4), 4);
  ASSERT_TRUE(host.Accept());
  ASSERT_TRUE(PumpUntil(comm, id, [&] { return comm.LineState("COM1") == "connected"; }));
  EXPECT_EQ(host.ReadUntil("\r"), early) << "tcp:// passes 255 and a bare CR as they are";
  ASSERT_TRUE(host.Send(B({0xD6, 0xD0, 0xFF, 0x00, '\r'})));
  COMSTAT status;
  ASSERT_TRUE(PumpUntil(comm, id, [&] {
    // GetCommError is called for the queue count it puts in status. Waiting for all five bytes
    // keeps the read below from seeing only part of them.
    comm.GetCommError(id, &status);
    return status.cbInQue == 5;
  }));
  EXPECT_EQ(ReadAll(comm, id), B({0xD6, 0xD0, 0xFF, 0x00, '\r'}));
  EXPECT_EQ(comm.PortCondition("COM1").State, TPortState::Open);
  EXPECT_EQ(comm.PortCondition("COM1").Link, "connected");
  host.Close();
  ASSERT_TRUE(PumpUntil(comm, id, [&] { return comm.DeviceGone(id); }));
  EXPECT_EQ(comm.LineState("COM1"), "closed by the host");
  EXPECT_EQ(comm.PortCondition("COM1").State, TPortState::Gone);
  // Once the host has closed, a write takes nothing and returns 0 instead of queueing the byte.
  EXPECT_EQ(comm.WriteComm(id, reinterpret_cast<const Byte*>("x"), 1), 0);
  EXPECT_EQ(comm.CloseComm(id), 0);
  EXPECT_EQ(comm.LineState("COM1"), "closed by the host") << "told after the close too";
}

TEST(StreamComm, TelnetLineNegotiatesAndPassesOnlyTheHostsData) {
  testing::TLoopbackHost host;
  TStreamOptions options;
  options.TerminalType = "XTERM-256COLOR";
  options.Columns = 80;
  options.Rows = 24;
  TStreamComm comm(MapWith("telnet://localhost:" + std::to_string(host.Port())), options);
  const int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_TRUE(host.Accept());
  ASSERT_TRUE(PumpUntil(comm, id, [&] { return comm.LineState("Com1") == "connected"; }));
  // The driver makes its offers as soon as it is connected, before the host has sent anything. DO
  // ECHO is the last of the seven, so reading up to it takes in the whole list.
  EXPECT_EQ(host.ReadUntil(B({Iac, Do, OptEcho})),
            B({Iac,     Will, OptBinary, Iac,       Will, OptSga, Iac,    Will, OptTtype, Iac,    Will,
               OptNaws, Iac,  Do,        OptBinary, Iac,  Do,     OptSga, Iac,  Do,       OptEcho}));
  // The host agrees to the terminal type, window size and binary options, and asks for the type.
  // Only the text after these commands is data: "welcome " is 8 bytes and the 5 that follow become
  // 4, as the doubled 255 stands for one, which makes the 12 awaited below.
  host.Send(B({Iac, Do,  OptTtype, Iac,       Do,  OptNaws, Iac,       Sb,  OptTtype, TtypeSend, Iac,
               Se,  Iac, Do,       OptBinary, Iac, Will,    OptBinary, Iac, Will,     OptEcho}) +
            "welcome " + B({0xB0, 0xA1, 0xFF, 0xFF, 0x00}));
  COMSTAT status;
  ASSERT_TRUE(PumpUntil(comm, id, [&] {
    comm.GetCommError(id, &status);
    return status.cbInQue == 12;
  }));
  EXPECT_EQ(ReadAll(comm, id), "welcome " + B({0xB0, 0xA1, 0xFF, 0x00}));
  EXPECT_EQ(host.ReadUntil(B({Iac, Se, Iac, Sb, OptTtype})),
            B({Iac, Sb, OptNaws, 0, 80, 0, 24, Iac, Se, Iac, Sb, OptTtype, TtypeIs}) + "XTERM-256COLOR" +
                B({Iac, Se}))
      << "the size as soon as NAWS is agreed, the type when asked";
  // The window size goes out as two bytes for each number, high byte first, columns before rows:
  // 100 by 30 becomes 0, 100, 0, 30.
  comm.Resize(100, 30);
  EXPECT_EQ(host.ReadUntil(B({Iac, Se})), B({Iac, Sb, OptNaws, 0, 100, 0, 30, Iac, Se}));
  // In BINARY both ways a CR goes bare; IAC is still doubled.
  const std::string typed = B({'l', 's', '\r', 0xFF});
  // The count returned is of the bytes given, 4, although 5 go to the host once the 255 is
  // doubled.
  EXPECT_EQ(comm.WriteComm(id, reinterpret_cast<const Byte*>(typed.data()), 4), 4);
  EXPECT_EQ(host.ReadUntil(B({0xFF, 0xFF})), B({'l', 's', '\r', 0xFF, 0xFF}));
  // Send Break is telnet's BREAK; its end sends nothing.
  EXPECT_EQ(comm.EscapeCommFunction(id, SETBREAK), 0);
  EXPECT_EQ(comm.EscapeCommFunction(id, CLRBREAK), 0);
  EXPECT_EQ(host.ReadUntil(B({Iac, Brk})), B({Iac, Brk}));
  // Hang Up closes the connection.
  EXPECT_EQ(comm.EscapeCommFunction(id, CLRDTR), 0);
  EXPECT_TRUE(comm.DeviceGone(id));
  char c;
  // recv returns 0 only at the end of the stream, so this also shows that nothing was sent after
  // the BREAK.
  EXPECT_EQ(::recv(host.Connection(), &c, 1, 0), 0) << "the host sees the end";
}

TEST(StreamComm, FailedConnectionsAndBadAddresses) {
  uint16_t closed;
  {
    testing::TLoopbackHost gone;
    // Once gone is destroyed nobody listens on this port, so connecting to it is refused.
    closed = gone.Port();
  }
  TPortMap map;
  map.Devices = {"telnet://127.0.0.1:" + std::to_string(closed), "telnet://nosuchhost.invalid", "tcp://host",
                 "/dev/ttyS3"};
  TStreamComm comm(map);
  // Both opens succeed, because a refused connection or an unknown name comes to light only later,
  // while pumping. The malformed address of Com3 fails in OpenComm itself.
  for (int id : {0, 1}) {
    ASSERT_EQ(comm.OpenComm("Com" + std::to_string(id + 1), 1024, 4096), id);
    ASSERT_TRUE(PumpUntil(comm, id, [&] { return comm.DeviceGone(id); }));
  }
  EXPECT_EQ(comm.LineState("Com1"), "refused");
  EXPECT_EQ(comm.LineState("Com2"), "name not found");
  EXPECT_EQ(comm.OpenComm("Com3", 1024, 4096), -1);
  const TPortCondition bad = comm.PortCondition("Com3");
  EXPECT_EQ(bad.State, TPortState::OpenFailed);
  EXPECT_EQ(bad.Error.Detail, "tcp:// needs a port: tcp://HOST:PORT");
  EXPECT_FALSE(comm.Serves(3));
  // This driver serves no device paths, so it refuses Com4 rather than opening the device.
  EXPECT_EQ(comm.OpenComm("Com4", 1024, 4096), -1);
}

// A host that sends far more than the receive room: the driver stops reading while the queue is full
// (the bytes wait in the kernel and the host), and every byte arrives in order.
TEST(StreamComm, AFloodWaitsInsteadOfBeingDropped) {
  testing::TLoopbackHost host;
  TStreamOptions options;
  // The room is 65536 bytes and the flood is sixteen times that, so the queue cannot hold it all
  // at once.
  options.ReceiveRoom = 64 << 10;
  TStreamComm comm(MapWith("tcp://127.0.0.1:" + std::to_string(host.Port())), options);
  const int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_TRUE(host.Accept());
  ASSERT_TRUE(PumpUntil(comm, id, [&] { return comm.LineState("Com1") == "connected"; }));
  std::string flood(1 << 20, '\0');
  // The second term shifts the pattern so that it does not repeat every 256 bytes: byte 0 is 0 but
  // byte 256 is 1792 + 1, which is 1 in eight bits. A lost or misplaced block of 256 therefore
  // shows.
  for (std::size_t i = 0; i < flood.size(); ++i) flood[i] = static_cast<char>(i * 7 + i / 251);
  std::size_t sent = 0;
  std::string got;
  const auto end = steady_clock::now() + seconds(20);
  while (got.size() < flood.size() && steady_clock::now() < end) {
    if (sent < flood.size()) {
      // Host and terminal share this one thread, so a send that blocked would stop the reading
      // that makes room for it. When the socket is full nothing is counted as sent, and the same
      // bytes are tried again in the next round.
      const ssize_t n =
          ::send(host.Connection(), flood.data() + sent, flood.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
    COMSTAT status;
    // The loop does not call PumpReceive, so the bytes have to come in through the driver's
    // ordinary calls, as for a program that only polls.
    comm.GetCommError(id, &status);
    EXPECT_LE(status.cbInQue, options.ReceiveRoom);
    if (status.cbInQue == options.ReceiveRoom) {
      EXPECT_FALSE(comm.WantsRead(id)) << "a full queue reads nothing";
    }
    // The terminal reads slowly: a little at a time.
    Byte buffer[3000];
    const int n = comm.ReadComm(id, buffer, sizeof buffer);
    got.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
  }
  // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not a megabyte of
  // bytes.
  EXPECT_TRUE(got == flood) << got.size() << " of " << flood.size() << " bytes";
}

}  // namespace
}  // namespace tavlin

namespace tavlin {
namespace {

// Permission to run a program is given per port, here to all four. The terminal size and type are
// what the program should find on its own terminal.
TStreamOptions ProgramsAllowed() {
  TStreamOptions options;
  options.TerminalType = "XTERM-256COLOR";
  options.Columns = 100;
  options.Rows = 30;
  options.MayRunProgram = {true, true, true, true};
  return options;
}

// The script prints its terminal type and size and then waits for a line, which shows the options
// reaching the program and typed text reaching its input.
TEST(StreamComm, AProgramOnItsOwnTerminalIsTheLine) {
  TStreamComm comm(MapWith("exec:sh -c 'echo \"$TERM\"; stty size; read x; echo \"got $x\"'"),
                   ProgramsAllowed());
  const int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_EQ(id, 0);
  EXPECT_EQ(comm.LineState("Com1"), "running");
  std::string seen;
  ASSERT_TRUE(PumpUntil(comm, id, [&] {
    // Output may arrive in pieces, so it is added to seen before the search; looking only at the
    // newest piece could miss a split line.
    seen += ReadAll(comm, id);
    return seen.find("30 100\r\n") != std::string::npos;
  }));
  // stty prints rows before columns, so 100 columns by 30 rows reads "30 100". The type arrives in
  // lower case, though the option is in capitals.
  EXPECT_EQ(seen, "xterm-256color\r\n30 100\r\n");
  // The carriage return is enough to end the script's read, since the terminal turns it into a
  // newline.
  EXPECT_EQ(comm.WriteComm(id, reinterpret_cast<const Byte*>("hello\r"), 6), 6);
  ASSERT_TRUE(PumpUntil(comm, id, [&] {
    seen += ReadAll(comm, id);
    return comm.DeviceGone(id);
  }));
  // The program's last output can still be in the queue after the port is reported gone, so it is
  // read once more.
  seen += ReadAll(comm, id);
  EXPECT_NE(seen.find("got hello"), std::string::npos) << seen;
  EXPECT_EQ(comm.LineState("Com1"), "the program ended");
  EXPECT_EQ(comm.CloseComm(id), 0);
}

// The sleep would far outlast the test, so the end has to come from dropping DTR. The port is gone
// at once, without pumping, and its state tells a hang-up from a program that ended by itself.
TEST(StreamComm, HangUpEndsTheProgram) {
  TStreamComm comm(MapWith("exec:sleep 100"), ProgramsAllowed());
  const int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_EQ(id, 0);
  EXPECT_EQ(comm.EscapeCommFunction(id, CLRDTR), 0);
  EXPECT_TRUE(comm.DeviceGone(id));
  EXPECT_EQ(comm.LineState("Com1"), "hung up");
  EXPECT_EQ(comm.CloseComm(id), 0);
}

TEST(StreamComm, ProgramsNotRunAreToldWhy) {
  struct TCase {
    const char* Device;
    bool Allowed;
    const char* Why;
  } cases[] = {
      {"exec:cat", false,
       "refused: a program to run is taken only from the command line or a settings file only you can write"},
      {"exec:tavlin-no-such-program -x", true, "cannot run tavlin-no-such-program: not found on PATH"},
      {"exec:'unclosed", true, "exec: a quote (') left open"},
  };
  for (const auto& c : cases) {
    TStreamOptions options = ProgramsAllowed();
    // Only the flag of Com1 matters here. The first row names a runnable program and fails for
    // want of permission; the other two are permitted, and fail on the PATH search and on the open
    // quote.
    options.MayRunProgram[0] = c.Allowed;
    TStreamComm comm(MapWith(c.Device), options);
    // All three fail in OpenComm itself, and the reason is then read from the port's condition.
    EXPECT_EQ(comm.OpenComm("Com1", 1024, 4096), -1) << c.Device;
    const TPortCondition condition = comm.PortCondition("Com1");
    EXPECT_EQ(condition.State, TPortState::OpenFailed) << c.Device;
    EXPECT_EQ(condition.Error.Detail, c.Why) << c.Device;
  }
}

}  // namespace
}  // namespace tavlin

namespace tavlin {
namespace {

TEST(StreamComm, AHostThatClosesIsReachedAgainAndNothingTypedIsLostOrDoubled) {
  testing::TLoopbackHost host;
  TStreamOptions options;
  // The wait is long enough for the test to see the state between connections, which gives it in
  // seconds: 200 ms reads "0.2 s".
  options.Reconnect[0] = milliseconds(200);
  TStreamComm comm(MapWith("tcp://127.0.0.1:" + std::to_string(host.Port())), options);
  const int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_TRUE(host.Accept());
  ASSERT_TRUE(PumpUntil(comm, id, [&] { return comm.LineState("Com1") == "connected"; }));
  EXPECT_EQ(comm.WriteComm(id, reinterpret_cast<const Byte*>("one "), 4), 4);
  // Reading this before the close makes sure the first text was delivered, so it must not be sent
  // again on the next connection.
  EXPECT_EQ(host.ReadUntil("one "), "one ");
  host.Close();
  ASSERT_TRUE(PumpUntil(comm, id, [&] {
    return comm.LineState("Com1") == "closed by the host, again in 0.2 s";
  })) << comm.LineState("Com1");
  // A port waiting to connect again does not count as gone, so a terminal can keep it open.
  EXPECT_FALSE(comm.DeviceGone(id));
  EXPECT_EQ(comm.PortCondition("Com1").Link, "closed by the host, again in 0.2 s");
  EXPECT_EQ(comm.WriteComm(id, reinterpret_cast<const Byte*>("two"), 3), 3) << "typed meanwhile: it waits";
  // The listener's queue takes the new connection before the host accepts it.
  ASSERT_TRUE(PumpUntil(comm, id, [&] { return comm.LineState("Com1") == "connected"; }));
  ASSERT_TRUE(host.Accept());
  EXPECT_EQ(host.ReadUntil("two"), "two");
  // The condition is never true, so this pumps for the full five seconds and its false result is
  // expected. A second "one " or "two" would turn up in the check below.
  PumpUntil(comm, id, [] { return false; });  // a while longer: nothing more comes
  EXPECT_EQ(host.Drain(), "");

  // Without a reconnect time the port is gone; Reconnect brings it back at once.
  TStreamComm once(MapWith("tcp://127.0.0.1:" + std::to_string(host.Port())));
  const int other = once.OpenComm("Com1", 1024, 4096);
  ASSERT_TRUE(host.Accept());
  ASSERT_TRUE(PumpUntil(once, other, [&] { return once.LineState("Com1") == "connected"; }));
  host.Close();
  ASSERT_TRUE(PumpUntil(once, other, [&] { return once.DeviceGone(other); }));
  // The port need not be closed and opened again: the same id goes on working after Reconnect.
  EXPECT_TRUE(once.Reconnect(other));
  EXPECT_FALSE(once.DeviceGone(other));
  ASSERT_TRUE(host.Accept());
  ASSERT_TRUE(PumpUntil(once, other, [&] { return once.LineState("Com1") == "connected"; }));
}

TEST(StreamComm, AnIdleTelnetLineSaysNopSoThatTheHostKeepsIt) {
  testing::TLoopbackHost host;
  TStreamOptions options;
  // The short time brings the first NOP well within the five seconds of PumpUntil.
  options.KeepAlive[0] = milliseconds(100);
  TStreamComm comm(MapWith("telnet://127.0.0.1:" + std::to_string(host.Port())), options);
  const int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_TRUE(host.Accept());
  ASSERT_TRUE(PumpUntil(comm, id, [&] { return comm.LineState("Com1") == "connected"; }));
  // The offers begin with IAC too and have to be read away first, or they would be the first bytes
  // in seen.
  host.ReadUntil(B({Iac, Do, OptEcho}));  // the offers
  std::string seen;
  ASSERT_TRUE(PumpUntil(comm, id, [&] {
    seen += host.Drain();
    return seen.find(B({Iac, Nop})) != std::string::npos;
  }));
  // Only the first two bytes are compared, as more than one NOP may have arrived by then.
  EXPECT_EQ(seen.substr(0, 2), B({Iac, Nop})) << "nothing but the NOP";
}

}  // namespace
}  // namespace tavlin

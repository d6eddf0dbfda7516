// The termios driver against real pseudo-terminals: the test holds the master end, the driver opens
// the slave as its Com port.
#include "platform/posix/termios_comm.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "comm/modem.h"
#include "comm/port.h"
#include "platform/comm_definition.h"
#include "platform/posix/system_clock.h"
#include "platform/posix/termios_comm_speed.h"

namespace tavlin {
namespace {

// A pseudo-terminal whose master end the test keeps.
class TPty {
 public:
  TPty() {
    Master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Master < 0 || ::grantpt(Master) != 0 || ::unlockpt(Master) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    SlavePath = ::ptsname(Master);
  }
  ~TPty() { CloseMaster(); }
  void CloseMaster() {
    if (Master >= 0) ::close(Master);
    Master = -1;
  }

  // Line settings of the slave, as the device reports them.
  termios Settings() const {
    termios t{};
    EXPECT_EQ(::tcgetattr(Master, &t), 0);
    return t;
  }

  void Send(const std::string& bytes) const {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(Master, bytes.data() + done, bytes.size() - done);
      if (n > 0)
        done += static_cast<std::size_t>(n);
      else if (errno != EAGAIN && errno != EINTR) {
        ADD_FAILURE() << "write: " << errno;
        return;
      }
    }
  }

  // What the slave side sent so far, waiting up to a second for `want` bytes.
  std::string Take(std::size_t want) const {
    std::string got;
    for (int waited = 0; got.size() < want && waited < 100;) {
      char buf[65536];
      ssize_t n = ::read(Master, buf, sizeof buf);
      if (n > 0) {
        got.append(buf, static_cast<std::size_t>(n));
        continue;
      }
      pollfd p{Master, POLLIN, 0};
      ::poll(&p, 1, 10);
      ++waited;
    }
    return got;
  }

  int Master = -1;
  std::string SlavePath;
};

// The lock files of these tests go to a folder of their own, removed when the tests end.
TTermiosOptions Private() {
  struct TFolder {
    TFolder() {
      char name[] = "/tmp/tavlin-termios-locks-XXXXXX";
      Path = ::mkdtemp(name);
    }
    ~TFolder() {
      std::error_code ec;
      std::filesystem::remove_all(Path, ec);
    }
    std::string Path;
  };
  static const TFolder folder;
  TTermiosOptions options;
  options.LockDir = folder.Path;
  return options;
}

TPortMap MapCom1(const std::string& path) {
  TPortMap map;
  map.Devices[0] = path;
  return map;
}

// "Com1 Reconnect=0": a device that goes away stays gone (termios_reconnect_test.cpp has the rest).
TPortMap StayingGone(const std::string& path) {
  TPortMap map = MapCom1(path);
  map.NoReconnect[0] = true;
  return map;
}

// Pumps the driver until `count` bytes wait or a second has passed.
uint32_t WaitFor(TTermiosComm& comm, int id, uint32_t count) {
  COMSTAT status;
  for (int i = 0; i < 200; ++i) {
    comm.GetCommError(id, &status);
    if (status.cbInQue >= count) break;
    ::usleep(5000);
  }
  return status.cbInQue;
}

std::string ReadAll(TTermiosComm& comm, int id) {
  std::string out;
  Byte b;
  while (comm.ReadComm(id, &b, 1) == 1) out += static_cast<char>(b);
  return out;
}

struct TLineCase {
  uint16_t Baud;
  char Parity, Data, Stop;
  speed_t Speed;
  tcflag_t Size;
};

const TLineCase LineCases[] = {
    {24, 'n', '8', '1', B2400, CS8},   {48, 'e', '7', '2', B4800, CS7},  {96, 'o', '8', '1', B9600, CS8},
    {9600, 'n', '8', '2', B9600, CS8}, {19, 'e', '5', '1', B19200, CS5}, {11, 'n', '6', '1', B110, CS6},
    {12, 'o', '7', '1', B1200, CS7},   {15, 'n', '8', '1', B150, CS8},   {30, 'n', '8', '1', B300, CS8},
    {60, 'n', '8', '1', B600, CS8},
};

// A pseudo-terminal keeps the speed and stop bits it is given but always reports 8 data bits and no
// parity (the kernel forces them), so those two are checked on the termios record the driver sets.
TEST(TermiosComm, LineSettingsAsTheDeviceReportsThemAfterOpen) {
  for (const TLineCase& c : LineCases) {
    SCOPED_TRACE(std::to_string(c.Baud) + c.Parity + c.Data + c.Stop);
    TPty pty;
    TTermiosComm comm(MapCom1(pty.SlavePath), Private());
    TTermSettings s;
    s.BaudCode = c.Baud;
    s.ParityChar = c.Parity;
    s.DataBitsChar = c.Data;
    s.StopBitsChar = c.Stop;
    int16_t id = NoPort;
    OpenCommPort(comm, s, id);
    ASSERT_GE(id, 0);
    termios t = pty.Settings();
    EXPECT_EQ(::cfgetospeed(&t), c.Speed);
    EXPECT_EQ(::cfgetispeed(&t), c.Speed);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.Stop == '2');
    // Raw, no flow control, modem lines ignored for receiving.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
  }
}

TEST(TermiosComm, ControlBlockToTermios) {
  for (const TLineCase& c : LineCases) {
    SCOPED_TRACE(std::to_string(c.Baud) + c.Parity + c.Data + c.Stop);
    TTermSettings s;
    s.BaudCode = c.Baud;
    s.ParityChar = c.Parity;
    s.DataBitsChar = c.Data;
    s.StopBitsChar = c.Stop;
    DCB dcb;
    ASSERT_EQ(ParseCommDefinition(CommDefinitionString(s), dcb), 0);
    termios t{};
    t.c_cflag = CS8 | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL;  // all to be replaced
    t.c_iflag = IXON | IXOFF;
    ASSERT_TRUE(LineSettingsToTermios(dcb, t));
    EXPECT_EQ(::cfgetospeed(&t), c.Speed);
    EXPECT_EQ(t.c_cflag & CSIZE, c.Size);
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.Parity != 'n');
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.Parity == 'o');
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.Stop == '2');
    EXPECT_EQ(t.c_cflag & (CRTSCTS | HUPCL), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
  }
  for (uint32_t outside : {0u, 49u, 4000001u}) {
    DCB odd;
    odd.BaudRate = outside;
    termios t{};
    t.c_cflag = CS7;
    EXPECT_FALSE(LineSettingsToTermios(odd, t)) << outside;
    EXPECT_EQ(t.c_cflag, tcflag_t{CS7});
  }
}

// A speed without a termios constant goes to the device as a number (termios2, BOTHER), and the
// device says it runs at it; one with a constant afterwards leaves no number behind.
TEST(TermiosComm, SpeedsWithoutAConstantReachTheDeviceAsNumbers) {
  TPty pty;
  TTermiosComm comm(MapCom1(pty.SlavePath), Private());
  const int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_GE(id, 0);
  for (uint32_t speed : {250000u, 74880u, 31250u, 50u, 9600u, 115201u, 4000000u, 2400u}) {
    SCOPED_TRACE(speed);
    DCB dcb;
    dcb.Id = static_cast<uint8_t>(id);
    dcb.BaudRate = speed;
    dcb.Parity = TParity::Even;
    ASSERT_EQ(comm.SetCommState(dcb), 0);
    EXPECT_EQ(DeviceSpeed(pty.Master), speed) << "as the device reports it";
    const termios t = pty.Settings();
    constexpr tcflag_t Bother = 0010000;  // as <asm/termbits.h> has it, which cannot meet <termios.h>
    EXPECT_EQ(HasSpeedConstant(speed), (t.c_cflag & CBAUD) != Bother) << "BOTHER only for a number";
    if (HasSpeedConstant(speed)) EXPECT_EQ(t.c_cflag & CIBAUD, 0u) << "the input speed is the output speed";
    EXPECT_EQ(t.c_cflag & HUPCL, 0u);
    const TPortCondition c = comm.PortCondition("Com1");
    ASSERT_TRUE(c.Line);
    EXPECT_EQ(c.Line->BaudRate, speed);
  }
}

TEST(TermiosComm, EverySpeedAndFlowControlToTermios) {
  // Each speed a line takes has its own code: none is refused, none is taken for another.
  std::set<speed_t> codes;
  for (uint32_t speed : LineSpeeds) {
    DCB dcb;
    dcb.BaudRate = speed;
    termios t{};
    ASSERT_TRUE(LineSettingsToTermios(dcb, t)) << speed;
    EXPECT_EQ(::cfgetispeed(&t), ::cfgetospeed(&t));
    codes.insert(::cfgetospeed(&t));
  }
  EXPECT_EQ(codes.size(), std::size(LineSpeeds));
  EXPECT_FALSE(codes.count(B0));
  struct TFlowCase {
    TFlowControl Flow;
    tcflag_t Cflag, Iflag;
  } cases[] = {{TFlowControl::None, 0, 0},
               {TFlowControl::RtsCts, CRTSCTS, 0},
               {TFlowControl::XonXoff, 0, IXON | IXOFF}};
  for (const TFlowCase& c : cases) {
    DCB dcb;
    dcb.BaudRate = 115200;
    dcb.Flow = c.Flow;
    termios t{};
    t.c_iflag = IXANY;
    ASSERT_TRUE(LineSettingsToTermios(dcb, t));
    EXPECT_EQ(::cfgetospeed(&t), speed_t{B115200});
    EXPECT_EQ(t.c_cflag & CRTSCTS, c.Cflag);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), c.Iflag);
  }
}

// "Com1 Speed=115200" and "Com1 Flow=rtscts": the port map's speed and flow win over BaudCode's speed
// and no flow control; parity, data and stop bits still come from the settings.
TEST(TermiosComm, ThePortMapsSpeedAndFlowAreUsedOnTheDevice) {
  TPty pty;
  TPortMap map = MapCom1(pty.SlavePath);
  map.Speeds[0] = 115200;
  map.Flows[0] = TFlowControl::RtsCts;
  TTermiosComm comm(map, Private());
  TTermSettings s;
  s.BaudCode = 24;
  s.StopBitsChar = '2';
  s.ParityChar = 'e';
  s.DataBitsChar = '7';
  int16_t id = NoPort;
  OpenCommPort(comm, s, id);
  ASSERT_GE(id, 0);
  termios t = pty.Settings();
  EXPECT_EQ(::cfgetospeed(&t), speed_t{B115200});
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  const TPortCondition c = comm.PortCondition("Com1");
  ASSERT_TRUE(c.Line);
  EXPECT_EQ(c.Line->BaudRate, 115200u);
  EXPECT_EQ(c.Line->Flow, TFlowControl::RtsCts);
  EXPECT_EQ(c.Line->Parity, TParity::Even);
  EXPECT_EQ(c.Line->ByteSize, 7);
  EXPECT_EQ(c.Line->StopBits, 2);

  // Without them: the speed of BaudCode and no flow control.
  TPty plain;
  TTermiosComm other(MapCom1(plain.SlavePath), Private());
  int16_t second = NoPort;
  OpenCommPort(other, s, second);
  ASSERT_GE(second, 0);
  t = plain.Settings();
  EXPECT_EQ(::cfgetospeed(&t), speed_t{B2400});
  EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
}

// HUPCL is clear from the open itself, before any line settings, and stays clear when they are
// refused: a process killed at any moment while it holds the port leaves DTR (and a call) up.
TEST(TermiosComm, HupclIsClearFromTheOpenOnAndWhenTheLineIsRefused) {
  struct TCase {
    const char* What;
    uint16_t BaudCode;  // 0: no line settings at all, only the open
    uint32_t Speed;     // a DCB's speed given after the open
  } cases[] = {
      {"just opened", 0, 0},
      {"a speed refused", 0, 49},
      {"a speed refused after the line was set", 24, 4000001},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TPty pty;
    const int own = ::open(pty.SlavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(own, &t), 0);
    t.c_cflag |= HUPCL;
    ASSERT_EQ(::tcsetattr(own, TCSANOW, &t), 0);
    TTermiosComm comm(MapCom1(pty.SlavePath), Private());
    const int id = comm.OpenComm("Com1", 1024, 4096);
    ASSERT_GE(id, 0);
    if (c.BaudCode) {
      TTermSettings s;
      s.BaudCode = c.BaudCode;
      ApplyLineSettings(comm, s, static_cast<int16_t>(id));
    }
    if (c.Speed) {
      DCB dcb;
      dcb.Id = static_cast<uint8_t>(id);
      dcb.BaudRate = c.Speed;
      EXPECT_LT(comm.SetCommState(dcb), 0);
    }
    ASSERT_EQ(::tcgetattr(own, &t), 0);
    EXPECT_EQ(t.c_cflag & HUPCL, 0u);
    ::close(own);
  }
}

// The device's settings as it had them before the open, and HUPCL, which the driver clears while it
// holds the port and leaves clear, so that closing it (Quit with No) leaves DTR up.
TEST(TermiosComm, TheDeviceIsLeftAsItWasFoundExceptHupcl) {
  TPty pty;
  const int own = ::open(pty.SlavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(own, 0);
  termios before{};
  ASSERT_EQ(::tcgetattr(own, &before), 0);
  before.c_cflag |= HUPCL | CSTOPB;
  before.c_lflag |= ICANON | ECHO | ISIG;
  before.c_iflag |= ICRNL | IXON;
  before.c_oflag |= OPOST | ONLCR;
  before.c_cc[VMIN] = 3;
  ::cfsetspeed(&before, B4800);
  ASSERT_EQ(::tcsetattr(own, TCSANOW, &before), 0);
  ASSERT_EQ(::tcgetattr(own, &before), 0);

  TTermiosComm comm(MapCom1(pty.SlavePath), Private());
  TTermSettings s;
  int16_t id = NoPort;
  OpenCommPort(comm, s, id);
  ASSERT_GE(id, 0);
  termios held{};
  ASSERT_EQ(::tcgetattr(own, &held), 0);
  EXPECT_EQ(held.c_cflag & HUPCL, 0u) << "HUPCL clear while held";
  EXPECT_EQ(held.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(::cfgetospeed(&held), speed_t{B2400});

  CloseCommPort(comm, id);
  termios after{};
  ASSERT_EQ(::tcgetattr(own, &after), 0);
  EXPECT_EQ(after.c_cflag, before.c_cflag & ~static_cast<tcflag_t>(HUPCL));
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
  EXPECT_EQ(::cfgetospeed(&after), speed_t{B4800});
  ::close(own);
}

TEST(TermiosComm, RefusedDefinitionKeepsTheLineSettingsItHad) {
  TPty pty;
  TTermiosComm comm(MapCom1(pty.SlavePath), Private());
  TTermSettings s;
  s.BaudCode = 96;
  s.StopBitsChar = '2';
  int16_t id = NoPort;
  OpenCommPort(comm, s, id);
  ASSERT_GE(id, 0);
  for (uint16_t bad : {5, 25, 0}) {
    s.BaudCode = bad;
    ApplyLineSettings(comm, s, id);
  }
  s.BaudCode = 24;
  s.StopBitsChar = '1';
  s.ParityChar = 'z';
  ApplyLineSettings(comm, s, id);
  termios t = pty.Settings();
  EXPECT_EQ(::cfgetospeed(&t), B9600);
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  // And a good one takes effect on the open port at once, without reopening it.
  int fd = comm.Descriptor(id);
  s.ParityChar = 'n';
  ApplyLineSettings(comm, s, id);
  t = pty.Settings();
  EXPECT_EQ(::cfgetospeed(&t), B2400);
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(comm.Descriptor(id), fd);
}

TEST(TermiosComm, SetCommStateRefusesPortsThatAreNotOpen) {
  TPty pty;
  TTermiosComm comm(MapCom1(pty.SlavePath), Private());
  DCB dcb;
  ASSERT_EQ(comm.BuildCommDCB("com1:24,n,8,1", dcb), 0);
  dcb.Id = 0;
  EXPECT_LT(comm.SetCommState(dcb), 0);
  dcb.Id = 200;
  EXPECT_LT(comm.SetCommState(dcb), 0);
}

TEST(TermiosComm, BytesBothWaysInOrder) {
  TPty pty;
  TTermiosComm comm(MapCom1(pty.SlavePath), Private());
  int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_GE(id, 0);
  // Every byte value passes untouched in raw mode.
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  pty.Send(all + "\r\n~{");
  EXPECT_EQ(WaitFor(comm, id, 260), 260u);
  EXPECT_EQ(ReadAll(comm, id), all + "\r\n~{");

  std::string out = "ATDT123\r\n" + all;
  EXPECT_EQ(comm.WriteComm(id, reinterpret_cast<const Byte*>(out.data()), static_cast<int>(out.size())),
            static_cast<int>(out.size()));
  EXPECT_EQ(pty.Take(out.size()), out);
}

TEST(TermiosComm, TransmitNeverBlocksAndKeepsOrderWhenTheDeviceIsSlow) {
  TPty pty;
  TTermiosComm comm(MapCom1(pty.SlavePath), Private());
  int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_GE(id, 0);
  EXPECT_EQ(comm.TransmitCapacity(id), 4096u);
  // Nobody reads the master: the kernel's buffer fills, then our queue, then writes accept nothing.
  std::string sent;
  int zeroWrites = 0;
  for (int i = 0; zeroWrites < 3 && i < 100000; ++i) {
    std::string chunk = "line " + std::to_string(i) + "\r";
    int n = comm.WriteComm(id, reinterpret_cast<const Byte*>(chunk.data()), static_cast<int>(chunk.size()));
    ASSERT_GE(n, 0);
    sent += chunk.substr(0, static_cast<std::size_t>(n));
    if (n == 0) ++zeroWrites;
  }
  ASSERT_EQ(zeroWrites, 3) << "the queue never filled";
  // A write that took nothing found the queue full after its own pump. (Asked again later, the
  // kernel may have made room meanwhile: its buffers move bytes on by themselves.)
  EXPECT_TRUE(comm.WantsWrite(id));

  // The host reads at last: whatever the kernel's pace, every byte comes, in order. The loop ends on
  // the bytes, not on a count of rounds; the deadline only keeps a broken driver from hanging it.
  std::string got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (got.size() < sent.size() && std::chrono::steady_clock::now() < until) {
    char buf[65536];
    const ssize_t n = ::read(pty.Master, buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    comm.PumpTransmit(id);
    if (n <= 0) {
      pollfd p{pty.Master, POLLIN, 0};
      ::poll(&p, 1, 50);
    }
  }
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent) << "bytes lost or out of order";
  EXPECT_FALSE(comm.WantsWrite(id));
}

// A stopped paste: what waits in the transmit queue is dropped, and the device is told to drop its
// own buffer (a serial port's; a pseudo-terminal still hands on what its far end holds already), so
// the next bytes follow at most what had left the queue.
TEST(TermiosComm, PurgeTransmitDropsTheQueue) {
  TPty pty;
  TTermiosComm comm(MapCom1(pty.SlavePath), Private());
  int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_GE(id, 0);
  const std::string chunk(1000, 'p');
  std::size_t accepted = 0;
  for (int i = 0; i < 100; ++i) {
    const int n = comm.WriteComm(id, reinterpret_cast<const Byte*>(chunk.data()), 1000);
    if (n <= 0) break;
    accepted += static_cast<std::size_t>(n);
  }
  COMSTAT status;
  comm.GetCommError(id, &status);
  ASSERT_GT(status.cbOutQue, 0u) << "the queue never filled";
  const std::size_t queued = status.cbOutQue;
  comm.PurgeTransmit(id);
  comm.GetCommError(id, &status);
  EXPECT_EQ(status.cbOutQue, 0u);
  EXPECT_FALSE(comm.WantsWrite(id));
  const std::string next = "after the stop\r";
  ASSERT_EQ(comm.WriteComm(id, reinterpret_cast<const Byte*>(next.data()), static_cast<int>(next.size())),
            static_cast<int>(next.size()));
  std::string got;
  for (int i = 0;
       i < 200 && (got.size() < next.size() || got.compare(got.size() - next.size(), next.size(), next) != 0);
       ++i) {
    comm.PumpTransmit(id);
    got += pty.Take(1);
  }
  ASSERT_GE(got.size(), next.size());
  EXPECT_EQ(got.substr(got.size() - next.size()), next);
  const std::string before = got.substr(0, got.size() - next.size());
  EXPECT_LE(before.size(), accepted - queued);
  EXPECT_EQ(before, std::string(before.size(), 'p'));
  comm.PurgeTransmit(id + 1);  // no such port: nothing happens
}

// Back-pressure: with the receive queue full the device is not read, so the host's bytes wait in the
// kernel and then in the host itself; once the poll takes some, reading goes on. Nothing is dropped.
TEST(TermiosComm, FullReceiveQueueLeavesTheRestInTheDevice) {
  TPty pty;
  TTermiosOptions options = Private();
  options.ReceiveRoom = 100;  // below the queue the caller asks for: that one wins
  TTermiosComm comm(MapCom1(pty.SlavePath), options);
  int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_GE(id, 0);
  std::string data;
  for (int i = 0; i < 3000; ++i) data += static_cast<char>('a' + i % 26);
  pty.Send(data);
  EXPECT_EQ(WaitFor(comm, id, 1024), 1024u);
  EXPECT_FALSE(comm.WantsRead(id)) << "the loop must stop watching a device it may not read";
  for (int i = 0; i < 5; ++i) comm.PumpReceive(id);
  COMSTAT status;
  comm.GetCommError(id, &status);
  EXPECT_EQ(status.cbInQue, 1024u);
  int waiting = 0;
  ASSERT_EQ(::ioctl(comm.Descriptor(id), FIONREAD, &waiting), 0);
  EXPECT_GT(waiting, 0) << "the rest waits in the device";

  std::string got = ReadAll(comm, id);
  EXPECT_TRUE(comm.WantsRead(id));
  while (got.size() < data.size()) {
    ASSERT_GT(WaitFor(comm, id, 1), 0u) << "after " << got.size() << " bytes";
    got += ReadAll(comm, id);
  }
  EXPECT_TRUE(got == data);
}

// As while a modal dialog is open: the event loop pumps, nobody reads. The host writes far more than
// the queue holds; its writes stop, not its bytes.
TEST(TermiosComm, AFloodWhileNobodyReadsWaitsAndArrivesWhole) {
  TPty pty;
  TTermiosComm comm(MapCom1(pty.SlavePath), Private());
  int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_GE(id, 0);
  const std::size_t total = 3 * comm.ReceiveRoom();
  std::string data(total, '\0');
  for (std::size_t i = 0; i < total; ++i) data[i] = static_cast<char>(i * 7 + i / 251);
  std::size_t written = 0;
  for (int refused = 0; written < total && refused < 20;) {
    const ssize_t n =
        ::write(pty.Master, data.data() + written, std::min<std::size_t>(65536, total - written));
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      refused = 0;
    } else {
      ++refused;  // the kernel holds all it will
    }
    comm.PumpReceive(id);
  }
  COMSTAT status;
  comm.GetCommError(id, &status);
  EXPECT_EQ(status.cbInQue, comm.ReceiveRoom());
  EXPECT_LT(written, total) << "the host was held back";

  std::string got;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (got.size() < total && std::chrono::steady_clock::now() < until) {
    if (written < total) {
      const ssize_t n =
          ::write(pty.Master, data.data() + written, std::min<std::size_t>(65536, total - written));
      if (n > 0) written += static_cast<std::size_t>(n);
    }
    comm.GetCommError(id, &status);
    std::string piece(status.cbInQue, '\0');
    if (!piece.empty()) {
      ASSERT_EQ(comm.ReadComm(id, reinterpret_cast<Byte*>(piece.data()), static_cast<int>(piece.size())),
                static_cast<int>(piece.size()));
      got += piece;
    }
  }
  EXPECT_EQ(got.size(), total);
  EXPECT_TRUE(got == data) << "every byte, once, in order";
}

TEST(TermiosComm, MissingDeviceGivesNoPort) {
  TTermiosComm comm(MapCom1("/dev/no-such-tavlin-device"), Private());
  TTermSettings s;
  TPortLink port(comm, s);
  port.Open();
  const int16_t id = port.PortId();
  EXPECT_EQ(id, NoPort);
  SendModemInit(port, s);  // sends nothing, crashes nothing
  COMSTAT status;
  EXPECT_EQ(comm.GetCommError(id, &status), 0);
  EXPECT_EQ(status.cbInQue, 0u);
  Byte b;
  EXPECT_EQ(comm.ReadComm(id, &b, 1), 0);
  EXPECT_EQ(comm.Descriptor(id), -1);
  // Names outside Com1..Com4 and an empty mapping are refused too.
  EXPECT_LT(comm.OpenComm("Com5", 1024, 4096), 0);
  EXPECT_LT(comm.OpenComm("Com", 1024, 4096), 0);
  TTermiosComm empty(MapCom1(""), Private());
  EXPECT_LT(empty.OpenComm("Com1", 1024, 4096), 0);
}

// Not permitted as a serial port, even for root: a regular file, a folder, a device that is no tty.
TEST(TermiosComm, DevicesThatAreNoPortsAreRefused) {
  std::string file =
      (std::filesystem::temp_directory_path() / ("tavlin-notatty-" + std::to_string(::getpid()))).string();
  {
    FILE* f = std::fopen(file.c_str(), "w");
    ASSERT_TRUE(f);
    std::fclose(f);
  }
  for (const std::string& path : {file, std::string("/tmp"), std::string("/dev/null")}) {
    TTermiosComm comm(MapCom1(path), Private());
    EXPECT_LT(comm.OpenComm("Com1", 1024, 4096), 0) << path;
  }
  std::filesystem::remove(file);
}

TEST(TermiosComm, BusyWhenOpenedTwiceByThisProgram) {
  TPty pty;
  TTermiosComm comm(MapCom1(pty.SlavePath), Private());
  int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_GE(id, 0);
  EXPECT_LT(comm.OpenComm("Com1", 1024, 4096), 0);
  // Another driver in the same process, even mapping another port name to the device.
  TPortMap map;
  map.Devices[1] = pty.SlavePath;
  TTermiosComm other(map, Private());
  EXPECT_LT(other.OpenComm("Com2", 1024, 4096), 0);
  // After the close it opens again.
  EXPECT_EQ(comm.CloseComm(id), 0);
  EXPECT_GE(other.OpenComm("Com2", 1024, 4096), 0);
}

TEST(TermiosComm, BusyWhileAnotherProcessHoldsIt) {
  TPty pty;
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TTermiosComm holder(MapCom1(pty.SlavePath), Private());
    char ok = holder.OpenComm("Com1", 1024, 4096) >= 0 ? 'y' : 'n';
    (void)!::write(ready[1], &ok, 1);
    char c;
    (void)!::read(release[0], &c, 1);
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  TTermiosComm comm(MapCom1(pty.SlavePath), Private());
  EXPECT_LT(comm.OpenComm("Com1", 1024, 4096), 0);
  (void)!::write(release[1], "x", 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_GE(comm.OpenComm("Com1", 1024, 4096), 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) ::close(fd);
}

TEST(TermiosComm, BusyWhileAnotherProgramLocksTheDevice) {
  TPty pty;
  int foreign = ::open(pty.SlavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(foreign, 0);
  ASSERT_EQ(::flock(foreign, LOCK_EX | LOCK_NB), 0);
  TTermiosComm comm(MapCom1(pty.SlavePath), Private());
  EXPECT_LT(comm.OpenComm("Com1", 1024, 4096), 0);
  ::close(foreign);
  EXPECT_GE(comm.OpenComm("Com1", 1024, 4096), 0);
}

TEST(TermiosComm, ExclusiveWhileOpenAndReleasedOnClose) {
  TPty pty;
  int watcher = ::open(pty.SlavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(watcher, 0);
  TTermiosComm comm(MapCom1(pty.SlavePath), Private());
  int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_GE(id, 0);
  int exclusive = 0;
  ASSERT_EQ(::ioctl(watcher, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  comm.CloseComm(id);
  ASSERT_EQ(::ioctl(watcher, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  ::close(watcher);
}

TEST(TermiosComm, DtrOnAPseudoTerminalIsIgnoredQuietly) {
  TPty pty;
  TTermiosComm comm(MapCom1(pty.SlavePath), Private());
  TTermSettings settings;  // Com1
  TPortLink port(comm, settings);
  port.Open();
  const int id = port.PortId();
  ASSERT_GE(id, 0);
  EXPECT_EQ(comm.EscapeCommFunction(id, CLRDTR), 0);
  EXPECT_EQ(comm.EscapeCommFunction(id, SETDTR), 0);
  EXPECT_LT(comm.EscapeCommFunction(id, 99), 0);
  EXPECT_LT(comm.EscapeCommFunction(NoPort, CLRDTR), 0);
  THangUp hangUp;
  hangUp.Start(port, TTermModes{}, {});
  EXPECT_TRUE(hangUp.Tick(port, THangUp::TTime{} + DtrLowTime));
  EXPECT_GE(comm.Descriptor(id), 0);
}

TEST(TermiosComm, DeviceThatGoesAwayIsLetGoWithoutLosingWhatArrived) {
  TPty pty;
  TTermiosComm comm(StayingGone(pty.SlavePath), Private());
  int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_GE(id, 0);
  // The kernel discards what a pseudo-terminal holds when its master closes; what the driver had
  // taken in by then (the event loop pumps as bytes arrive) must stay readable.
  pty.Send("NO CARRIER\r\n");
  ASSERT_EQ(WaitFor(comm, id, 12), 12u);
  pty.CloseMaster();

  COMSTAT status;
  comm.GetCommError(id, &status);
  EXPECT_TRUE(comm.DeviceGone(id));
  EXPECT_EQ(comm.Descriptor(id), -1) << "the loop must stop watching it";
  EXPECT_FALSE(comm.WantsWrite(id));
  EXPECT_EQ(status.cbInQue, 12u);
  EXPECT_EQ(ReadAll(comm, id), "NO CARRIER\r\n");
  // From now on nothing waits, writes send nothing, and nothing crashes.
  const Byte bytes[] = {'A', 'T', '\r'};
  EXPECT_EQ(comm.WriteComm(id, bytes, 3), 0);
  comm.PumpReceive(id);
  comm.PumpTransmit(id);
  comm.GetCommError(id, &status);
  EXPECT_EQ(status.cbInQue, 0u);
  EXPECT_EQ(status.cbOutQue, 0u);
  EXPECT_LT(comm.EscapeCommFunction(id, CLRDTR), 0);
  // The port can be closed and another device opened.
  EXPECT_EQ(comm.CloseComm(id), 0);
  TPty next;
  TTermiosComm again(MapCom1(next.SlavePath), Private());
  EXPECT_GE(again.OpenComm("Com1", 1024, 4096), 0);
}

TEST(TermiosComm, WriteToADeviceThatWentAwayLetsItGo) {
  TPty pty;
  TTermiosComm comm(StayingGone(pty.SlavePath), Private());
  int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_GE(id, 0);
  pty.CloseMaster();
  const Byte bytes[] = {'A', 'T', '\r'};
  comm.WriteComm(id, bytes, 3);
  comm.PumpTransmit(id);
  comm.PumpReceive(id);
  EXPECT_EQ(comm.Descriptor(id), -1);
  EXPECT_EQ(comm.WriteComm(id, bytes, 3), 0);
}

TEST(TermiosComm, IdleDeviceIsNotMistakenForAGoneOne) {
  TPty pty;
  TTermiosComm comm(MapCom1(pty.SlavePath), Private());
  int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_GE(id, 0);
  // Even with VMIN set to 0 behind our back, where an empty read returns 0.
  termios t = pty.Settings();
  t.c_cc[VMIN] = 0;
  ASSERT_EQ(::tcsetattr(comm.Descriptor(id), TCSANOW, &t), 0);
  for (int i = 0; i < 3; ++i) comm.PumpReceive(id);
  EXPECT_FALSE(comm.DeviceGone(id));
  EXPECT_GE(comm.Descriptor(id), 0);
  pty.Send("x");
  EXPECT_EQ(WaitFor(comm, id, 1), 1u);
}

TEST(TermiosComm, CallsWithoutPortDoNothing) {
  TTermiosComm comm{TPortMap{}};
  Byte b = 'x';
  COMSTAT status;
  status.cbInQue = 99;
  for (int id : {-1, 0, 3, 4, 1000}) {
    EXPECT_EQ(comm.ReadComm(id, &b, 1), 0);
    EXPECT_EQ(comm.WriteComm(id, &b, 1), 0);
    EXPECT_EQ(comm.GetCommError(id, &status), 0);
    EXPECT_EQ(status.cbInQue, 0u);
    EXPECT_LT(comm.CloseComm(id), 0);
    EXPECT_EQ(comm.Descriptor(id), -1);
    EXPECT_FALSE(comm.WantsWrite(id));
    EXPECT_EQ(comm.TransmitCapacity(id), 0u);
    comm.PumpReceive(id);
    comm.PumpTransmit(id);
  }
}

}  // namespace
}  // namespace tavlin

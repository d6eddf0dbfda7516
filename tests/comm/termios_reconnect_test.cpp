// A device that goes away and comes back at the same path, as a USB adapter pulled and plugged in
// again: the port's device is a relative symbolic link in a folder of the test's (as the links of
// /dev/serial/by-id are) to a pseudo-terminal's slave. Unplugging closes the far end and removes
// the link; plugging makes a new pseudo-terminal and the link again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "comm/port_status.h"
#include "platform/posix/termios_comm.h"
#include "tests/support/files.h"
#include "tests/support/pty.h"

namespace tavlin::testing {
namespace {

using std::chrono::milliseconds;

struct TReplugRig {
  explicit TReplugRig(bool reconnect = true)
      : Dir("replug"), Link(Dir / "usb-Tavlin_Test_Adapter-if00-port0"), Locks(Dir.Sub("lock")) {
    Plug();
    TPortMap map;
    map.Devices[0] = Link.string();
    map.NoReconnect[0] = !reconnect;
    TTermiosOptions options;
    options.LockDir = Locks.string();
    Comm = std::make_unique<TTermiosComm>(map, options);
    Id = Comm->OpenComm("Com1", 1024, 4096);
    EXPECT_EQ(Id, 0);
  }
  void Unplug() {
    Far->Hangup();
    fs::remove(Link);
  }
  // A new adapter; the link comes after its node, as udev makes it.
  void Plug() { Plug(std::make_unique<TPty>()); }
  void Plug(std::unique_ptr<TPty> far) {
    Far = std::move(far);
    ASSERT_TRUE(Far->Ok());
    fs::create_symlink(fs::relative(Far->SlavePath(), Dir.Path()), Link);
  }
  TPortState State() const { return Comm->PortCondition("Com1").State; }
  // Whether the loop, once it has taken what woke it, sleeps: a port that spun would wake it each
  // time. Other tests making pseudo-terminals meanwhile may wake it too, so a few looks.
  bool Sleeps() {
    for (int i = 0; i < 3; ++i) {
      if (Woken()) Comm->PumpReceive(Id);
      if (!Woken()) return true;
    }
    return false;
  }
  // Whether the event loop would be woken now.
  bool Woken(int waitMs = 0) const {
    const int fd = Comm->Descriptor(Id);
    pollfd p{fd, POLLIN, 0};
    return fd >= 0 && ::poll(&p, 1, waitMs) > 0;
  }
  // Runs the event loop's part: sleeps on the descriptor, pumps when woken, until done() or about
  // five seconds have passed.
  template <typename F>
  bool LoopUntil(F done) {
    for (int i = 0; i < 100 && !done(); ++i) {
      if (Woken(50)) Comm->PumpReceive(Id);
      if (Comm->WantsWrite(Id)) Comm->PumpTransmit(Id);
    }
    return done();
  }
  std::string Read() {
    std::string out;
    Byte b;
    while (Comm->ReadComm(Id, &b, 1) == 1) out += static_cast<char>(b);
    return out;
  }
  int Write(const std::string& text) {
    return Comm->WriteComm(Id, reinterpret_cast<const Byte*>(text.data()), static_cast<int>(text.size()));
  }
  TTempDir Dir;
  fs::path Link, Locks;
  std::unique_ptr<TPty> Far;
  std::unique_ptr<TTermiosComm> Comm;
  int Id = -1;
};

TEST(TermiosReconnect, ADeviceBackAtThePathIsReopenedWithTheSameIdAndLine) {
  TReplugRig rig;
  DCB dcb;
  ASSERT_EQ(rig.Comm->BuildCommDCB("com1:19,e,7,2", dcb), 0);
  dcb.Id = static_cast<uint8_t>(rig.Id);
  ASSERT_EQ(rig.Comm->SetCommState(dcb), 0);
  rig.Far->WriteAll("before");
  ASSERT_TRUE(rig.LoopUntil([&] { return rig.Comm->PortCondition("Com1").State == TPortState::Open; }));
  COMSTAT status;
  for (int i = 0; i < 100 && status.cbInQue < 6; ++i, ::usleep(5000)) rig.Comm->GetCommError(rig.Id, &status);
  ASSERT_EQ(status.cbInQue, 6u);

  rig.Unplug();
  ASSERT_TRUE(rig.LoopUntil([&] { return rig.State() == TPortState::Waiting; }));
  const TPortCondition waiting = rig.Comm->PortCondition("Com1");
  EXPECT_EQ(PortStateText(waiting), "waiting for " + rig.Link.string());
  EXPECT_FALSE(rig.Comm->DeviceGone(rig.Id)) << "the caller keeps the port";
  EXPECT_GE(rig.Comm->Descriptor(rig.Id), 0) << "the loop sleeps on the watch";
  EXPECT_TRUE(rig.Sleeps()) << "and is not woken while nothing changes";
  EXPECT_FALSE(rig.Comm->WantsWrite(rig.Id));
  EXPECT_EQ(rig.Write("typed meanwhile"), 0) << "accepts nothing, so the sender waits";
  EXPECT_LT(rig.Comm->EscapeCommFunction(rig.Id, SETDTR), 0);

  rig.Plug();
  ASSERT_TRUE(rig.LoopUntil([&] { return rig.State() == TPortState::Open; }));
  EXPECT_EQ(PortStateText(rig.Comm->PortCondition("Com1")), "open");
  EXPECT_EQ(rig.Read(), "before") << "what came before stays readable";
  // The line as it was set, on the new device.
  termios t = rig.Far->Settings();
  EXPECT_EQ(::cfgetospeed(&t), B19200);
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  ASSERT_TRUE(rig.Comm->PortCondition("Com1").Line);
  EXPECT_EQ(rig.Comm->PortCondition("Com1").Line->BaudRate, 19200u);
  // Held as at an open: another program cannot open it.
  TPortMap other;
  other.Devices[1] = rig.Far->SlavePath();
  TTermiosOptions options;
  options.LockDir = rig.Locks.string();
  EXPECT_LT(TTermiosComm(other, options).OpenComm("Com2", 1024, 4096), 0);
  EXPECT_TRUE(fs::exists(rig.Locks / TUucpLock::LockName(rig.Link.string())))
      << "the lock is taken on the device the link resolves to";

  ASSERT_TRUE(rig.Far->WriteAll("after"));
  EXPECT_TRUE(rig.LoopUntil([&] {
    rig.Comm->GetCommError(rig.Id, &status);
    return status.cbInQue >= 5;
  }));
  EXPECT_EQ(rig.Read(), "after");
  EXPECT_EQ(rig.Write("hello"), 5);
  EXPECT_TRUE(rig.Far->WaitFor("hello", milliseconds(5000))) << rig.Far->Received();
  // And a second time.
  rig.Unplug();
  ASSERT_TRUE(rig.LoopUntil([&] { return rig.State() == TPortState::Waiting; }));
  rig.Plug();
  ASSERT_TRUE(rig.LoopUntil([&] { return rig.State() == TPortState::Open; }));
  EXPECT_EQ(rig.Write("again"), 5);
  EXPECT_TRUE(rig.Far->WaitFor("again", milliseconds(5000))) << rig.Far->Received();
}

// What the transmit queue held when the device went was handed to no device: it goes to the new
// one, once; what the old device's own buffer held went with it.
TEST(TermiosReconnect, TheQueueHeldAtTheUnplugReachesTheNewDeviceOnceAndWhole) {
  TReplugRig rig;
  // The far end reads nothing, so the device's buffer fills and the rest waits in the queue.
  std::string accepted;
  COMSTAT status;
  for (int i = 0; i < 10000 && status.cbOutQue == 0; ++i) {
    const std::string chunk = RandomBytes(1000, static_cast<unsigned>(i));
    const int n = rig.Write(chunk);
    ASSERT_GT(n, 0);
    accepted += chunk.substr(0, static_cast<std::size_t>(n));
    rig.Comm->GetCommError(rig.Id, &status);
  }
  ASSERT_GT(status.cbOutQue, 0u);
  const std::string queued = accepted.substr(accepted.size() - status.cbOutQue);

  rig.Unplug();
  ASSERT_TRUE(rig.LoopUntil([&] { return rig.State() == TPortState::Waiting; }));
  rig.Comm->GetCommError(rig.Id, &status);
  EXPECT_EQ(status.cbOutQue, queued.size()) << "kept while the device is away";
  EXPECT_EQ(rig.Write("x"), 0);
  rig.Plug();
  ASSERT_TRUE(rig.LoopUntil([&] { return rig.State() == TPortState::Open; }));
  ASSERT_TRUE(rig.LoopUntil([&] {
    rig.Far->Drain(milliseconds(20));
    return rig.Far->Received().size() >= queued.size() && !rig.Comm->WantsWrite(rig.Id);
  })) << rig.Far->Received().size()
      << " of " << queued.size() << ", queue " << (rig.Comm->GetCommError(rig.Id, &status), status.cbOutQue);
  rig.Far->Drain(milliseconds(50));
  EXPECT_TRUE(rig.Far->Received() == queued)
      << rig.Far->Received().size() << " bytes, wanted " << queued.size();
}

TEST(TermiosReconnect, WithReconnectOffAGoneDeviceStaysGone) {
  TReplugRig rig(false);
  rig.Unplug();
  ASSERT_TRUE(rig.LoopUntil([&] { return rig.Comm->DeviceGone(rig.Id); }));
  EXPECT_EQ(rig.Comm->Descriptor(rig.Id), -1);
  rig.Plug();
  for (int i = 0; i < 5; ++i) {
    rig.Comm->PumpReceive(rig.Id);
    ::usleep(10000);
  }
  EXPECT_EQ(rig.State(), TPortState::Gone);
  EXPECT_EQ(PortStateText(rig.Comm->PortCondition("Com1")), "device gone");
  EXPECT_EQ(rig.Write("x"), 0);
}

// A device that is back but held by another program is waited on, not taken from it; its release
// wakes the port, which then opens. Held by a flock alone, and by another Tavlin (lock file,
// flock and TIOCEXCL) in a process of its own.
TEST(TermiosReconnect, ADeviceBackButHeldElsewhereIsWaitedOnNotStolen) {
  for (const bool otherProcess : {false, true}) {
    SCOPED_TRACE(otherProcess ? "another Tavlin" : "a flock");
    TReplugRig rig;
    rig.Unplug();
    ASSERT_TRUE(rig.LoopUntil([&] { return rig.State() == TPortState::Waiting; }));
    auto far = std::make_unique<TPty>();
    ASSERT_TRUE(far->Ok());
    int holder = -1, release[2] = {-1, -1};
    pid_t child = -1;
    if (!otherProcess) {
      holder = ::open(far->SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      ASSERT_GE(holder, 0);
      ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    } else {
      int ready[2];
      ASSERT_EQ(::pipe(ready), 0);
      ASSERT_EQ(::pipe(release), 0);
      child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        TPortMap map;
        map.Devices[0] = far->SlavePath();
        TTermiosOptions options;
        options.LockDir = rig.Locks.string();
        TTermiosComm other(map, options);
        char ok = other.OpenComm("Com1", 1024, 4096) >= 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        char c;
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
      }
      char ok = 0;
      ASSERT_EQ(::read(ready[0], &ok, 1), 1);
      ASSERT_EQ(ok, 'y');
      ::close(ready[0]);
      ::close(ready[1]);
    }
    rig.Plug(std::move(far));
    for (int i = 0; i < 20; ++i)
      if (rig.Woken(10)) rig.Comm->PumpReceive(rig.Id);
    EXPECT_EQ(rig.State(), TPortState::Waiting);
    EXPECT_NE(PortStateText(rig.Comm->PortCondition("Com1")).find("(in use"), std::string::npos)
        << PortStateText(rig.Comm->PortCondition("Com1"));
    EXPECT_TRUE(rig.Sleeps()) << "tried once per change, not over and over";
    if (!otherProcess) {
      int exclusive = -1;
      ASSERT_EQ(::ioctl(holder, TIOCGEXCL, &exclusive), 0);
      EXPECT_EQ(exclusive, 0) << "nothing of ours was put on the device";
      ::close(holder);
    } else {
      (void)!::write(release[1], "x", 1);
      int status = 0;
      ::waitpid(child, &status, 0);
      ::close(release[0]);
      ::close(release[1]);
    }
    EXPECT_TRUE(rig.LoopUntil([&] { return rig.State() == TPortState::Open; })) << "woken by the release";
    EXPECT_EQ(rig.Write("mine now"), 8);
    EXPECT_TRUE(rig.Far->WaitFor("mine now", milliseconds(5000))) << rig.Far->Received();
  }
}

}  // namespace
}  // namespace tavlin::testing

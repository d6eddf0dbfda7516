// The real terminal on a private X server with its port's device misbehaving: a device that goes
// away in the middle of a session and comes back, and devices that cannot be opened at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "tests/support/desktop.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"
#include "tests/support/pty.h"
#include "tests/support/tavlin_run.h"
#include "tests/support/users.h"

namespace tavlin::testing {
namespace {

class PortFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!X.Start()) GTEST_SKIP() << "no Xvfb: " << X.Error();
    Work = Tmp.Sub("work");
  }
  TDesktop X;
  TTempDir Tmp{"port-faults"};
  fs::path Work;
};

// The window answers: About opens on its access keys and closes again.
void ExpectWindowAnswers(TDesktop& x, TTavlinRun& run) {
  ASSERT_TRUE(run.WaitMainWindow());
  x.Key("alt+h");
  x.Key("a");
  EXPECT_TRUE(x.WaitWindow("About Tavlin", milliseconds(10000))) << "About did not open";
  x.Key("Return");
  EXPECT_TRUE(x.WaitWindowGone("About Tavlin", milliseconds(10000)));
  // Without a window manager the focus does not go back by itself.
  run.WaitMainWindow();
}

TEST_F(PortFaults, DeviceGoesAwayAndComesBack) {
  // COM1 is a link to the device, as a udev name follows the adapter that is plugged in.
  const fs::path link = Tmp / "ttyCOM1";
  auto first = std::make_unique<TPty>();
  ASSERT_TRUE(first->Ok());
  fs::create_symlink(first->SlavePath(), link);
  TTavlinRun run(X, Work, link.string());
  ASSERT_TRUE(first->WaitFor("ATZ\r", milliseconds(20000))) << run.Errors();
  ASSERT_TRUE(run.WaitMainWindow());
  ASSERT_TRUE(first->WriteAll("before the cable came loose\r\n"));
  std::this_thread::sleep_for(milliseconds(300));

  // Unplugged: the device and its link go (a pseudo-terminal's number is soon another test's).
  first->Hangup();
  fs::remove(link);
  std::this_thread::sleep_for(milliseconds(500));
  ASSERT_TRUE(run.Process().Running()) << "no crash";
  // Idle with the device gone: no spinning on a descriptor that only says hang-up.
  const double cpu0 = run.Process().CpuSeconds();
  const auto t0 = TClock::now();
  std::this_thread::sleep_for(milliseconds(3000));
  const double cpu = run.Process().CpuSeconds() - cpu0;
  const double wall = std::chrono::duration<double>(TClock::now() - t0).count();
  EXPECT_LT(cpu / wall, 0.10) << cpu << " s of CPU in " << wall << " s";
  std::printf("[ figures  ] idle CPU after the device went away: %.1f %% (%.2f s in %.1f s)\n",
              100 * cpu / wall, cpu, wall);
  ExpectWindowAnswers(X, run);

  // The device is back: the port opens by itself, and Configure with the same port keeps it open.
  TPty second;
  ASSERT_TRUE(second.Ok());
  fs::create_symlink(second.SlavePath(), link);
  X.Key("alt+c");
  X.Key("c");
  ASSERT_TRUE(X.WaitWindow("Configuration", milliseconds(10000)));
  X.Key("alt+k");
  ASSERT_TRUE(X.WaitWindowGone("Configuration", milliseconds(10000)));
  ASSERT_TRUE(run.WaitMainWindow());
  EXPECT_FALSE(X.WaitWindow("Configuration", milliseconds(500))) << "no dialog left open";
  X.Key("w");
  EXPECT_TRUE(second.WaitFor("w", milliseconds(10000))) << "the reopened port carries keys";
  ASSERT_TRUE(second.WriteAll("back\r\n"));
  EXPECT_EQ(run.Quit(), 0);
}

// The section "Ports" sets a port's speed and flow control; a value the terminal does not know is
// told on standard error and left out, and the port opens with the Configuration dialog's speed.
TEST_F(PortFaults, PortsSectionSpeedAndFlowReachTheDevice) {
  struct TCase {
    std::string Keys;
    speed_t Speed;
    bool RtsCts;
    std::vector<std::string> Told;
  } cases[] = {
      {"Com1 Speed=115200\nCom1 Flow=rtscts\n", B115200, true, {}},
      {"Com1 Speed=4000001\nCom1 Flow=hardware\n",
       B2400,
       false,
       {"[Ports] Com1 Speed=4000001: not a speed a serial line takes",
        "[Ports] Com1 Flow=hardware: not a flow control"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Keys);
    TPty pty;
    ASSERT_TRUE(pty.Ok());
    const fs::path work = Tmp.Sub("work-" + std::to_string(c.Speed));
    ASSERT_TRUE(WriteFile(work / "Tavlin.ini", "[Ports]\nCom1=" + pty.SlavePath() + "\n" + c.Keys));
    TTavlinRun run(X, work, "");
    ASSERT_TRUE(pty.WaitFor("ATZ\r", milliseconds(20000))) << run.Errors();
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.MasterFd(), &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), c.Speed);
    EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, c.RtsCts);
    EXPECT_EQ(run.Quit(), 0);
    const std::string errors = run.Errors();
    for (const std::string& told : c.Told) EXPECT_NE(errors.find(told), std::string::npos) << errors;
    if (c.Told.empty()) {
      EXPECT_EQ(errors.find("[Ports]"), std::string::npos) << errors;
    }
  }
}

// A device the terminal cannot have: it runs without a port, says why once on standard error (the
// status line says the same), and ends cleanly.
enum class TUnopenable { Busy, Locked, CuLocked, Missing, NotPermitted };

class UnopenablePort : public PortFaults, public ::testing::WithParamInterface<TUnopenable> {};

TEST_P(UnopenablePort, RunsWithoutAPortSaysWhyAndQuitsWithCodeZero) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  std::string device = pty.SlavePath();
  std::optional<uid_t> user;
  fs::path program = BinDir() / "tavlin";
  TChild holder;
  std::string why;
  fs::path lock;
  switch (GetParam()) {
    case TUnopenable::Busy:
      // Another program holds the device with a flock, as picocom does.
      holder = TChild({"flock", "--exclusive", "--nonblock", device, "sleep", "60"});
      for (int i = 0; i < 200 && ReadFile("/proc/locks").find(" " + std::to_string(holder.Pid()) + " ") ==
                                     std::string::npos;
           ++i)
        std::this_thread::sleep_for(milliseconds(10));
      ASSERT_TRUE(holder.Running());
      why = "in use by PID " + std::to_string(holder.Pid());
      break;
    case TUnopenable::Locked:
    case TUnopenable::CuLocked: {
      // Another program holds the UUCP lock, as minicom does (LCK..pts_N), or as cu does, by the
      // device's base name (LCK..N), with neither a flock nor TIOCEXCL.
      std::string name = device.substr(5);
      std::replace(name.begin(), name.end(), '/', '_');
      if (GetParam() == TUnopenable::CuLocked) name = device.substr(device.rfind('/') + 1);
      lock = fs::path("/run/lock") / ("LCK.." + name);
      if (::access("/run/lock", W_OK) != 0) GTEST_SKIP() << "/run/lock is not writable here";
      holder = TChild({"sleep", "60"});
      char text[16];
      std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(holder.Pid()));
      ASSERT_TRUE(WriteFile(lock, text));
      why = "in use by PID " + std::to_string(holder.Pid());
      break;
    }
    case TUnopenable::Missing:
      device = (Tmp / "no-such-tty").string();
      why = "no such device";
      break;
    case TUnopenable::NotPermitted:
      // Permissions do not stop root: then the terminal runs as nobody, on a device only root may open.
      ASSERT_EQ(::chmod(device.c_str(), 0600), 0);
      if (::geteuid() == 0) {
        // A lock that an earlier program killed outright left for this pty's number would stand for
        // nobody, who may not remove root's file in the sticky lock folder: the device would then be
        // "in use", not refused. The pty is ours now, so any lock naming it is such a leftover.
        std::string name = device.substr(5);
        std::replace(name.begin(), name.end(), '/', '_');
        fs::remove(fs::path("/run/lock") / ("LCK.." + name));
        fs::remove(fs::path("/run/lock") / ("LCK.." + device.substr(device.rfind('/') + 1)));  // cu's name
        user = NobodyUid();
        ASSERT_EQ(::chown(Work.c_str(), *user, *user), 0);
        // The build may lie where nobody may not go (under /root): the program is copied out.
        program = Tmp.Sub("bin") / "tavlin";
        fs::copy_file(BinDir() / "tavlin", program);
        fs::permissions(Tmp.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
      } else {
        ASSERT_EQ(::chmod(device.c_str(), 0), 0);
      }
      why = "permission denied";
      break;
  }
  TTavlinRun run(X, Work, device, {.Program = program, .User = user});
  ASSERT_TRUE(run.WaitMainWindow()) << run.Errors();
  X.Key("x");
  EXPECT_EQ(pty.Drain(milliseconds(500)), "") << "nothing reaches a device the terminal could not open";
  EXPECT_EQ(run.Quit(), 0) << run.Errors();
  // The settings are saved all the same.
  EXPECT_NE(ReadFile(Work / "Tavlin.ini").find("Comm Port=1"), std::string::npos);
  const std::string errors = run.Errors();
  const std::string said = "tavlin: Com1 " + device + ": not open: " + why;
  EXPECT_NE(errors.find(said), std::string::npos) << errors;
  EXPECT_EQ(errors.find(said), errors.rfind(said)) << "told once";
  if (!lock.empty()) {
    char text[16];
    std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(holder.Pid()));
    EXPECT_EQ(ReadFile(lock), text) << "another program's lock is left alone";
    fs::remove(lock);
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, UnopenablePort,
                         ::testing::Values(TUnopenable::Busy, TUnopenable::Locked, TUnopenable::CuLocked,
                                           TUnopenable::Missing, TUnopenable::NotPermitted),
                         [](const auto& info) {
                           switch (info.param) {
                             case TUnopenable::Busy: return "Busy";
                             case TUnopenable::Locked: return "Locked";
                             case TUnopenable::CuLocked: return "LockedByCu";
                             case TUnopenable::Missing: return "Missing";
                             default: return "NotPermitted";
                           }
                         });

// The console and the terminal Tavlin was started from are never ports: nothing is written to them
// and their settings stay as they were. The console's refusal is shown on /dev/ptmx, refused with
// the same reason: a fault there makes a new pseudo-terminal, where one on the machine's own console
// would write the modem string to it.
enum class TRefused { Console, DevTty, OwnTerminalByPath };

class RefusedPort : public PortFaults, public ::testing::WithParamInterface<TRefused> {};

TEST_P(RefusedPort, IsNotOpenedAndIsLeftAsItWas) {
  TPty own;  // the terminal Tavlin runs in
  ASSERT_TRUE(own.Ok());
  termios before{};
  ASSERT_EQ(::tcgetattr(own.MasterFd(), &before), 0);
  std::string device, why = "refused: the terminal Tavlin runs in";
  switch (GetParam()) {
    case TRefused::Console:
      device = "/dev/ptmx";
      why = "refused: system console";
      break;
    case TRefused::DevTty: device = "/dev/tty"; break;
    case TRefused::OwnTerminalByPath: device = own.SlavePath(); break;
  }
  TTavlinRun run(X, Work, device, {.ControllingTerminal = own.SlavePath()});
  ASSERT_TRUE(run.WaitMainWindow()) << run.Errors();
  X.Key("x");
  EXPECT_EQ(own.Drain(milliseconds(500)), "") << "no modem string, no keys in the user's own terminal";
  EXPECT_EQ(run.Quit(), 0) << run.Errors();
  EXPECT_NE(run.Errors().find("tavlin: Com1 " + device + ": not open: " + why), std::string::npos)
      << run.Errors();
  termios after{};
  ASSERT_EQ(::tcgetattr(own.MasterFd(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "not left raw";
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

INSTANTIATE_TEST_SUITE_P(Devices, RefusedPort,
                         ::testing::Values(TRefused::Console, TRefused::DevTty, TRefused::OwnTerminalByPath),
                         [](const auto& info) {
                           switch (info.param) {
                             case TRefused::Console: return "SystemConsole";
                             case TRefused::DevTty: return "DevTty";
                             default: return "OwnTerminalByItsPath";
                           }
                         });

}  // namespace
}  // namespace tavlin::testing

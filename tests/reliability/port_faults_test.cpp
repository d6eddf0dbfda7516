// The real terminal on a private X server with its port's device misbehaving: a device that goes
// away in the middle of a session and comes back, and devices that cannot be opened at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "tests/reliability/harness.h"

namespace tavlin::reliability {
namespace {

class PortFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!X.Ok()) GTEST_SKIP() << "no Xvfb";
    Work = Tmp.Sub("work");
  }
  TXServer X;
  TTempDir Tmp{"port-faults"};
  fs::path Work;
};

// The window answers: About opens on its access keys and closes again.
void ExpectWindowAnswers(const TXServer& x, TTavlinRun& run) {
  ASSERT_TRUE(run.WaitMainWindow());
  x.Key("alt+h");
  x.Key("a");
  EXPECT_TRUE(x.WaitWindow("^About Tavlin$", milliseconds(10000))) << "About did not open";
  x.Key("Return");
  EXPECT_TRUE(x.WaitWindowGone("^About Tavlin$", milliseconds(10000)));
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

  first->Hangup();
  std::this_thread::sleep_for(milliseconds(500));
  ASSERT_TRUE(run.Process().Running()) << "no crash";
  // Idle with the device gone: no spinning on a descriptor that only says hang-up.
  const double cpu0 = run.Process().CpuSeconds();
  const auto t0 = Clock::now();
  std::this_thread::sleep_for(milliseconds(3000));
  const double cpu = run.Process().CpuSeconds() - cpu0;
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  EXPECT_LT(cpu / wall, 0.10) << cpu << " s of CPU in " << wall << " s";
  std::printf("[ figures  ] idle CPU after the device went away: %.1f %% (%.2f s in %.1f s)\n",
              100 * cpu / wall, cpu, wall);
  ExpectWindowAnswers(X, run);

  // The device is back; Configure with the same port opens it again.
  TPty second;
  ASSERT_TRUE(second.Ok());
  fs::remove(link);
  fs::create_symlink(second.SlavePath(), link);
  X.Key("alt+c");
  X.Key("c");
  ASSERT_TRUE(X.WaitWindow("^Configuration$", milliseconds(10000)));
  X.Key("alt+k");
  ASSERT_TRUE(X.WaitWindowGone("^Configuration$", milliseconds(10000)));
  ASSERT_TRUE(run.WaitMainWindow());
  EXPECT_FALSE(X.WaitWindow("^Configuration$", milliseconds(500))) << "no dialog left open";
  X.Key("w");
  EXPECT_TRUE(second.WaitFor("w", milliseconds(10000))) << "the reopened port carries keys";
  ASSERT_TRUE(second.WriteAll("back\r\n"));
  EXPECT_EQ(run.Quit(), 0);
}

// A device the terminal cannot have: it runs without a port and ends cleanly.
enum class TUnopenable { Busy, Missing, NotPermitted };

class UnopenablePort : public PortFaults, public ::testing::WithParamInterface<TUnopenable> {};

TEST_P(UnopenablePort, RunsWithoutAPortAndQuitsWithCodeZero) {
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  std::string device = pty.SlavePath();
  std::optional<uid_t> user;
  fs::path program = BinDir() / "tavlin";
  TChild holder;
  switch (GetParam()) {
    case TUnopenable::Busy:
      // Another program holds the device as the terminal itself would: exclusive and locked.
      holder = TChild({"flock", "--exclusive", "--nonblock", device, "sleep", "60"});
      std::this_thread::sleep_for(milliseconds(300));
      ASSERT_TRUE(holder.Running());
      break;
    case TUnopenable::Missing:
      device = (Tmp / "no-such-tty").string();
      break;
    case TUnopenable::NotPermitted:
      // Permissions do not stop root: then the terminal runs as nobody, on a device only root may open.
      ASSERT_EQ(::chmod(device.c_str(), 0600), 0);
      if (::geteuid() == 0) {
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
      break;
  }
  TTavlinRun run(X, Work, device, program, {}, user);
  ASSERT_TRUE(run.WaitMainWindow()) << run.Errors();
  X.Key("x");
  EXPECT_EQ(pty.Drain(milliseconds(500)), "") << "nothing reaches a device the terminal could not open";
  EXPECT_EQ(run.Quit(), 0) << run.Errors();
  // The settings are saved all the same.
  EXPECT_NE(ReadFile(Work / "Tavlin.ini").find("Comm Port=1"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Devices, UnopenablePort,
                         ::testing::Values(TUnopenable::Busy, TUnopenable::Missing, TUnopenable::NotPermitted),
                         [](const auto& info) {
                           switch (info.param) {
                             case TUnopenable::Busy: return "Busy";
                             case TUnopenable::Missing: return "Missing";
                             default: return "NotPermitted";
                           }
                         });

}  // namespace
}  // namespace tavlin::reliability

// The parts of the test-support library that a suite cannot see go wrong by itself: a run that
// would hang on a tool's leftover child, a deadline, standard input through a pipe, descriptors
// that leak into a child, a temporary folder a test made hard to remove.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/processes.h"

namespace tavlin::testing {
namespace {

TEST(RunProgram, GivesTheExitCodeOrTheSignalAndBothOutputs) {
  struct TCase {
    std::string Script;
    int Code;
    std::string Out, Err;
  } cases[] = {
      {"echo out; echo err >&2; exit 3", 3, "out\n", "err\n"},
      {"kill -TERM $$", -SIGTERM, "", ""},
  };
  for (const TCase& c : cases) {
    const TRunResult r = RunProgram({"sh", "-c", c.Script});
    EXPECT_EQ(r.Code, c.Code) << c.Script;
    EXPECT_EQ(r.Out, c.Out) << c.Script;
    EXPECT_EQ(r.Err, c.Err) << c.Script;
  }
  const TRunResult missing = RunProgram({"tavlin-no-such-program"});
  EXPECT_EQ(missing.Code, 127);
  EXPECT_NE(missing.Err.find("not found on PATH"), std::string::npos) << missing.Err;
}

TEST(RunProgram, EndsWhenTheProgramEndsThoughItsChildHoldsTheOutput) {
  const auto start = TClock::now();
  const TRunResult r = RunProgram({"sh", "-c", "sleep 60 & echo $!"}, {}, 30s);
  const auto took = TClock::now() - start;
  EXPECT_EQ(r.Code, 0);
  const pid_t sleeper = static_cast<pid_t>(std::stol("0" + r.Out));
  ASSERT_GT(sleeper, 0) << r.Out;
  ::kill(sleeper, SIGKILL);
  EXPECT_LT(took, 20s) << "waited for the child that held the output";
}

TEST(RunProgram, KillsAProgramAtTheDeadline) {
  const auto start = TClock::now();
  const TRunResult r = RunProgram({"sleep", "60"}, {}, 200ms);
  EXPECT_EQ(r.Code, -SIGKILL);
  EXPECT_NE(r.Err.find("timed out after 200 ms"), std::string::npos) << r.Err;
  EXPECT_LT(TClock::now() - start, 20s);
}

TEST(RunProgram, FeedsStandardInputThroughAPipe) {
  const std::string bytes = RandomBytes(1 << 20, 1843);  // far more than a pipe holds
  const TRunResult copied = RunProgram({"sh", "-c", "test -p /dev/stdin && cat"}, {}, 30s, bytes);
  EXPECT_EQ(copied.Code, 0) << copied.Err;
  EXPECT_TRUE(copied.Out == bytes) << copied.Out.size() << " bytes came back of " << bytes.size();
  // A program that reads none of it: no SIGPIPE ends the test.
  EXPECT_EQ(RunProgram({"true"}, {}, 30s, bytes).Code, 0);
}

TEST(TChild, GetsNoneOfOurDescriptorsButTheOnePassed) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);  // inherited across exec, but for the spawn's care
  const std::string script = "test ! -e /proc/$$/fd/" + std::to_string(fds[1]) + " && test -e /proc/$$/fd/3";
  int passed[2];
  ASSERT_EQ(::pipe2(passed, O_CLOEXEC), 0);
  TChild child({"sh", "-c", script}, {.PassFd = passed[1]});
  ASSERT_TRUE(child.Started()) << child.Error();
  EXPECT_EQ(child.Wait(30s), 0) << "a descriptor leaked, or the one passed did not arrive";
  for (int fd : {fds[0], fds[1], passed[0], passed[1]}) ::close(fd);
}

TEST(TTempDir, GoesWithWhatATestMadeHardToRemove) {
  fs::path path;
  {
    TTempDir dir("support");
    path = dir.Path();
    const fs::path locked = dir.Sub("locked");
    ASSERT_TRUE(WriteFile(locked / "file", "x"));
    // Root is stopped only by the immutable flag; everyone else by the folder's mode.
    if (::geteuid() == 0) {
      if (RunProgram({"chattr", "+i", locked.string()}).Code != 0) GTEST_SKIP() << "no immutable flag here";
    } else {
      fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    }
    std::error_code ec;
    fs::remove(locked / "file", ec);
    ASSERT_TRUE(ec) << "the folder is not locked";
  }
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace tavlin::testing

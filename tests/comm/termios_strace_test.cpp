// What reaches the device, as strace sees the driver's calls: Hang Up holds DTR low for a whole
// second (a pseudo-terminal has no DTR line, so the ioctls are what can be seen), and the close
// gives the device back its settings without HUPCL.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tavlin {
namespace {

namespace fs = std::filesystem;

std::string Bin() {
  const char* bin = std::getenv("TAVLIN_BIN");
  return bin ? bin : "build/bin";
}

int RunQuietly(const std::vector<std::string>& argv) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // LeakSanitizer cannot work under ptrace; the probe's leaks are checked by the other tests.
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A pseudo-terminal whose slave stands for the device, and a folder for the trace and the locks.
class TermiosUnderStrace : public ::testing::Test {
 protected:
  void SetUp() override {
    if (RunQuietly({"strace", "-o", "/dev/null", "true"}) != 0) GTEST_SKIP() << "strace cannot trace here";
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    device = ::ptsname(master);
    ASSERT_NE(::mkdtemp(folder), nullptr);
    trace = std::string(folder) + "/trace";
  }
  void TearDown() override {
    if (master >= 0) ::close(master);
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  int master = -1;
  std::string device, trace;
  char folder[32] = "/tmp/tavlin-strace-XXXXXX";
};

TEST_F(TermiosUnderStrace, HangUpHoldsDtrLowForASecondAndTheCloseLeavesHupclClear) {
  // The device as an adapter comes: HUPCL set.
  const int own = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios t{};
  ASSERT_EQ(::tcgetattr(own, &t), 0);
  t.c_cflag |= HUPCL;
  ASSERT_EQ(::tcsetattr(own, TCSANOW, &t), 0);

  ASSERT_EQ(RunQuietly({"strace", "-f", "-ttt", "-e", "trace=ioctl", "-o", trace,
                        Bin() + "/comm-hangup-probe", device, folder}),
            0);
  std::ifstream in(trace);
  double dropped = -1, raised = -1;
  std::string lastSet;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string pid;
    double time = 0;
    fields >> pid >> time;
    if (line.find("TIOCMBIC, [TIOCM_DTR]") != std::string::npos && dropped < 0) dropped = time;
    if (line.find("TIOCMBIS, [TIOCM_DTR]") != std::string::npos && dropped >= 0) raised = time;
    if (line.find("TCSETS") != std::string::npos) lastSet = line;
  }
  ASSERT_GE(dropped, 0) << "no DTR drop in the trace";
  ASSERT_GE(raised, 0) << "DTR never raised again";
  EXPECT_GE(raised - dropped, 1.0) << "DTR low for a whole second";
  ASSERT_FALSE(lastSet.empty());
  EXPECT_EQ(lastSet.find("HUPCL"), std::string::npos) << "the close leaves HUPCL clear: " << lastSet;
  termios after{};
  ASSERT_EQ(::tcgetattr(own, &after), 0);
  EXPECT_EQ(after.c_cflag & HUPCL, 0u);
  ::close(own);
}

// Send Break on a device: the line held at space (TIOCSBRK) for the break's 300 ms, then let go
// (TIOCCBRK), on the descriptor of the device. A pseudo-terminal carries no break to its other
// side, so what the driver asks of the device is what can be seen.
TEST_F(TermiosUnderStrace, SendBreakHoldsTheLineAtSpaceForItsTimeThenLetsGo) {
  ASSERT_EQ(RunQuietly({"strace", "-f", "-ttt", "-e", "trace=ioctl,openat", "-o", trace,
                        Bin() + "/comm-hangup-probe", device, folder, "break"}),
            0);
  std::ifstream in(trace);
  double set = -1, cleared = -1;
  std::string deviceFd, setFd, clearedFd;
  int sets = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string pid;
    double time = 0;
    fields >> pid >> time;
    // openat(AT_FDCWD, "/dev/pts/7", O_RDWR|...) = 5
    if (line.find("openat(") != std::string::npos && line.find("\"" + device + "\"") != std::string::npos) {
      const std::size_t eq = line.rfind("= ");
      if (eq != std::string::npos) deviceFd = line.substr(eq + 2);
    }
    const auto fdOf = [&line] {
      const std::size_t open = line.find("ioctl(");
      return line.substr(open + 6, line.find(',', open) - open - 6);
    };
    if (line.find("TIOCSBRK") != std::string::npos) {
      ++sets;
      set = time;
      setFd = fdOf();
    }
    if (line.find("TIOCCBRK") != std::string::npos && set >= 0) {
      cleared = time;
      clearedFd = fdOf();
    }
  }
  ASSERT_EQ(sets, 1) << "one break";
  ASSERT_GE(cleared, 0) << "the break never let go";
  EXPECT_GE(cleared - set, 0.3) << "held for the break's time";
  EXPECT_LT(cleared - set, 5.0) << "and not much longer";
  ASSERT_FALSE(deviceFd.empty()) << "the device's open is in the trace";
  EXPECT_EQ(setFd, deviceFd);
  EXPECT_EQ(clearedFd, deviceFd);
}

}  // namespace
}  // namespace tavlin

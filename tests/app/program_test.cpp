// The tavlin program itself: its options, and a start on a pseudo-terminal (offscreen) that opens
// the port and sends the modem initial sequence, or meets the host with the terminal its encoding
// asks for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

std::string Tavlin() {
  // TAVLIN_BIN names the directory, not the program. The fallback is a relative path, so without
  // the variable the tests must run from the directory that holds "build".
  const char* bin = std::getenv("TAVLIN_BIN");
  return std::string(bin ? bin : "build/bin") + "/tavlin";
}

struct TRun {
  // Stays -1 for a program ended by a signal, which no exit code can equal.
  int Status = -1;
  std::string Out, Err;
};

// Runs tavlin to its end with the arguments and an environment of QT_QPA_PLATFORM=offscreen.
TRun RunTavlin(const std::vector<std::string>& args) {
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    // Set after the fork, so the test process keeps its own environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<char*> argv{const_cast<char*>(Tavlin().c_str())};
    std::string exe = Tavlin();
    argv[0] = exe.data();
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv fails. _exit leaves without running the exit handlers or flushing the
    // buffers copied from the test, and 127 matches no expected status.
    _exit(127);
  }
  // The parent must give up its write ends, or the reads below would never see the end of the
  // output.
  close(out[1]);
  close(err[1]);
  TRun run;
  auto drain = [](int fd, std::string& into) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) into.append(buf, static_cast<size_t>(n));
    close(fd);
  };
  drain(out[0], run.Out);
  drain(err[0], run.Err);
  int status = 0;
  waitpid(pid, &status, 0);
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(Program, OptionsTellAndExit) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  const std::vector<Case> cases = {
      {{"--version"}, 0, "tavlin 2.0", ""},
      {{"--help"}, 0, "--device COMn=PATH", ""},
      {{"--bogus"}, 2, "", "unknown option '--bogus'"},
      {{"--device", "COM9=/dev/null"}, 2, "", "bad --device value"},
      {{"--encoding", "latin1"}, 2, "", "--encoding: unknown encoding \"latin1\": use gb2312"},
      {{"--device", "COM1=/dev/null,,,koi8"}, 2, "", "unknown encoding \"koi8\""},
      {{"--emulation", "vt52"}, 2, "", "bad --emulation value 'vt52'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const TRun run = RunTavlin(c.args);
    EXPECT_EQ(run.Status, c.status);
    EXPECT_NE(run.Out.find(c.out), std::string::npos) << run.Out;
    EXPECT_NE(run.Err.find(c.err), std::string::npos) << run.Err;
  }
}

TEST(Program, OpensTheMappedDeviceAndInitialisesTheModem) {
  TempDir dir;
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  char name[256];
  ASSERT_EQ(ttyname_r(slave, name, sizeof name), 0);
  // The program opens the terminal again by its name; the test needs only the master side.
  close(slave);
  const std::string device = std::string("COM1=") + name;
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    std::string exe = Tavlin();
    execl(exe.c_str(), exe.c_str(), "--device", device.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string got;
  // The limit covers the whole start, and the 100 ms poll below lets the loop notice it even when
  // the port stays silent.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (got.find("ATZ\r") == std::string::npos && std::chrono::steady_clock::now() < until) {
    pollfd p{master, POLLIN, 0};
    // With no one holding the slave side, poll can return for a hang-up alone, so POLLIN is tested
    // before reading.
    if (poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
      char buf[64];
      const ssize_t n = read(master, buf, sizeof buf);
      // The sequence may arrive in pieces, so they are joined and the whole text is searched.
      if (n > 0) got.append(buf, static_cast<size_t>(n));
    }
  }
  // Equality also refuses stray bytes in front of the sequence, which the search above would let
  // through.
  EXPECT_EQ(got, "ATZ\r");
  // The program would otherwise keep running; the wait then reaps it before the master side is
  // closed.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
}

// A UTF-8 host on --device: the ANSI emulation, said once on standard error, and it answers the
// host's cursor position query on the line.
TEST(Program, AUtf8PortGetsTheAnsiTerminalWhichAnswersTheHost) {
  TempDir dir;
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  char name[256];
  ASSERT_EQ(ttyname_r(slave, name, sizeof name), 0);
  close(slave);
  const std::string device = std::string("COM1=") + name + ",,,utf-8";
  const std::string errPath = (dir.Path / "err").string();
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    std::string exe = Tavlin();
    execl(exe.c_str(), exe.c_str(), "--device", device.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // What the program sends, until want is among it or the time is up.
  std::string got;
  auto readUntil = [&](std::string_view want) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.find(want) == std::string::npos && std::chrono::steady_clock::now() < until) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) > 0 && (p.revents & POLLIN)) {
        char buf[64];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) got.append(buf, static_cast<size_t>(n));
      }
    }
    return got.find(want) != std::string::npos;
  };
  ASSERT_TRUE(readUntil("ATZ\r")) << got;
  // "中" and a cursor position query: the wide character moves the cursor two columns.
  const std::string host = "\xe4\xb8\xad\x1b[6n";
  ASSERT_EQ(write(master, host.data(), host.size()), static_cast<ssize_t>(host.size()));
  EXPECT_TRUE(readUntil("\x1b[1;3R")) << ::testing::PrintToString(got);
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  std::string err;
  if (std::FILE* f = std::fopen(errPath.c_str(), "r")) {
    char buf[4096];
    err.append(buf, std::fread(buf, 1, sizeof buf, f));
    std::fclose(f);
  }
  EXPECT_NE(err.find("encoding utf-8 uses the ansi emulation"), std::string::npos) << err;
}

// A program run as the line starts with the TERM and screen size of the terminal its port gets,
// whether the command line names the emulation, or an encoding that takes the ANSI one.
TEST(Program, AProgramLineStartsWithItsTerminalsTypeAndSize) {
  struct TCase {
    std::vector<std::string> Options;
    std::string Seen;  // "$TERM rows cols" as the program sees them at its start
  } cases[] = {
      // An 80 x 24 screen may be cut to the offscreen window at once, before the program looks:
      // only its TERM is certain.
      {{}, "ansi 60 80"},
      {{"--emulation", "ansi"}, "xterm-256color"},
      {{"--encoding", "utf-8"}, "xterm-256color"},
      {{"--emulation", "ansi", "--size", "60x20"}, "xterm-256color 20 60"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.Options));
    TempDir dir;
    const std::string seen = (dir.Path / "seen").string();
    const std::string program = "exec:/bin/sh -c 'echo $TERM $(stty size) > " + seen + ".part && mv " + seen +
                                ".part " + seen + "; sleep 30'";
    std::vector<std::string> args{"--settings-dir", dir.Path.string(), program};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("QT_QPA_PLATFORM", "offscreen", 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::string exe = Tavlin();
      std::vector<char*> argv{exe.data()};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.empty() && std::chrono::steady_clock::now() < until) {
      if (std::FILE* f = std::fopen(seen.c_str(), "r")) {
        char buf[256];
        got.assign(buf, std::fread(buf, 1, sizeof buf, f));
        std::fclose(f);
      } else {
        usleep(50000);
      }
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(got.substr(0, c.Seen.size() + 1),
              c.Seen + (c.Seen.find(' ') == std::string::npos ? " " : "\n"));
  }
}

}  // namespace
}  // namespace tavlin::testing

// A program as the far end of a line: on pipes and on a pseudo-terminal of its own.
#include "platform/posix/child_process.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace tavlin {
namespace {

using namespace std::chrono;

// Reads from fd until the text holds want or five seconds have passed.
std::string ReadUntil(int fd, const std::string& want) {
  std::string got;
  const auto end = steady_clock::now() + seconds(5);
  // The text returned may run on past want, since one read brings up to 256 bytes and all of them
  // are kept. Callers that compare the whole result rely on the program writing nothing further at
  // that point.
  while (got.find(want) == std::string::npos && steady_clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    // Waiting 50 ms at a time lets the loop look at its deadline again even when the program stays
    // silent.
    if (::poll(&p, 1, 50) <= 0) continue;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    // A read of 0 is the end of a pipe; EAGAIN only means nothing is there yet. After any other
    // error the text so far is returned, so the caller's comparison shows it.
    if (n == 0 || (n < 0 && errno != EAGAIN)) break;
  }
  return got;
}

// Leaves every field but Argv at its default, which puts the program on pipes.
TChildStart Program(std::vector<std::string> argv) {
  TChildStart start;
  start.Argv = std::move(argv);
  return start;
}

// Columns come before rows here, while stty size prints rows first: 100, 30 reads back as "30
// 100".
TChildStart OnPty(std::vector<std::string> argv, uint16_t columns = 80, uint16_t rows = 24) {
  TChildStart start = Program(std::move(argv));
  start.OnPseudoTerminal = true;
  start.Columns = columns;
  start.Rows = rows;
  start.Environment = {{"TERM", "xterm-256color"}};
  return start;
}

// Gives the raw wait status, to be read with WIFEXITED and its kin, or nullopt after five seconds,
// so a program that never ends fails the test instead of hanging it.
std::optional<int> AwaitEnd(TChildProcess& child) {
  const auto end = steady_clock::now() + seconds(5);
  while (steady_clock::now() < end) {
    if (auto status = child.Poll()) return status;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return std::nullopt;
}

TEST(ChildProcess, OnPipesTheLineIsItsInputAndOutput) {
  TChildProcess child;
  std::string failure;
  ASSERT_TRUE(child.Start(Program({"cat"}), failure)) << failure;
  // The length is given because the text holds a zero byte, where a plain literal would end after
  // two bytes.
  const std::string bytes("\x18\x18\x00\xff rz\r\n", 9);
  ASSERT_EQ(::write(child.Input(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(ReadUntil(child.Output(), "rz\r\n"), bytes) << "bytes pass unchanged";
  // cat still waits on its open input, so only a signal can end it here.
  child.Stop();
  const auto status = AwaitEnd(child);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFSIGNALED(*status));
}

TEST(ChildProcess, MessagesEnvironmentFolderAndExitStatus) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  TChildProcess child;
  std::string failure;
  TChildStart start = Program({"sh", "-c", "echo \"$LINE_NAME $(pwd)\"; echo oops >&2; exit 3"});
  start.Environment = {{"LINE_NAME", "com1"}};
  start.WorkingDirectory = folder;
  ASSERT_TRUE(child.Start(start, failure)) << failure;
  EXPECT_EQ(ReadUntil(child.Output(), "\n"), "com1 " + folder.string() + "\n");
  EXPECT_EQ(ReadUntil(child.Messages(), "\n"), "oops\n");
  const auto status = AwaitEnd(child);
  ASSERT_TRUE(status);
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 3);
}

TEST(ChildProcess, OnAPseudoTerminalWithItsTypeAndSize) {
  TChildProcess child;
  std::string failure;
  ASSERT_TRUE(
      child.Start(OnPty({"sh", "-c", "echo \"$TERM\"; stty size; read x; stty size"}, 100, 30), failure))
      << failure;
  EXPECT_EQ(child.Input(), child.Output());
  // The terminal turns each newline written into "\r\n", unlike the pipes above.
  EXPECT_EQ(ReadUntil(child.Output(), "30 100\r\n"), "xterm-256color\r\n30 100\r\n");
  child.Resize(132, 43);
  // The shell's read holds back the second stty until this return arrives, so the new size is
  // surely set before it is printed.
  ASSERT_EQ(::write(child.Input(), "\r", 1), 1);
  // Searched for, not compared whole, because the terminal may echo the return first.
  EXPECT_NE(ReadUntil(child.Output(), "43 132\r\n").find("43 132\r\n"), std::string::npos);
  ASSERT_TRUE(AwaitEnd(child));
}

TEST(ChildProcess, StopEndsAProgramOnAPseudoTerminal) {
  TChildProcess child;
  std::string failure;
  ASSERT_TRUE(child.Start(OnPty({"sleep", "100"}), failure)) << failure;
  EXPECT_FALSE(child.Poll());
  child.Stop();
  const auto status = AwaitEnd(child);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP);
}

TEST(ChildProcess, ProgramsThatCannotRunAreToldWhy) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "no program named"},
      {{"tavlin-no-such-program"}, "cannot run tavlin-no-such-program: not found on PATH"},
      {{"/etc/passwd"}, "cannot run /etc/passwd: Permission denied"},
      {{"/tmp"}, "cannot run /tmp: Permission denied"},  // a folder passes access(), not execve()
  };
  for (const auto& [argv, why] : cases) {
    TChildProcess child;
    std::string failure;
    EXPECT_FALSE(child.Start(Program(argv), failure));
    EXPECT_EQ(failure, why);
    // A failed start must leave no process behind to wait for.
    EXPECT_EQ(child.Pid(), -1);
  }
}

}  // namespace
}  // namespace tavlin

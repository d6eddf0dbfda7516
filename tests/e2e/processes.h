#pragma once
// Child processes for the end-to-end tests: the programs under test, the X server, and the
// short-lived tools (xdotool, import) whose output the tests read.
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavlin::e2e {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The environment of this process with some variables set or removed (an empty optional removes).
class TEnvironment {
 public:
  TEnvironment();
  void Set(const std::string& name, std::optional<std::string> value) { Values[name] = std::move(value); }
  std::vector<std::string> Entries() const;

 private:
  std::map<std::string, std::optional<std::string>> Values;
};

struct TSpawn {
  std::vector<std::string> Argv;
  TEnvironment Env;
  std::string Cwd;         // empty: ours
  std::string StdoutPath;  // empty: /dev/null
  std::string StderrPath;  // empty: /dev/null
  int StdoutFd = -1;       // instead of StdoutPath: this descriptor (e.g. a pipe's write end)
  int PassFd = -1;         // a descriptor the child gets as descriptor 3
};

// A child that is ended (SIGTERM, then SIGKILL) when the object goes, unless it has been waited for.
class TChild {
 public:
  TChild() = default;
  TChild(const TChild&) = delete;
  TChild& operator=(const TChild&) = delete;
  ~TChild() { Stop(); }

  // False, with the reason in Error, when the program cannot be started.
  bool Start(const TSpawn& spawn);
  bool Running();
  // The exit status as waitpid gives it, or nothing when the child is still running at the deadline.
  std::optional<int> Wait(std::chrono::milliseconds limit);
  void Stop();
  pid_t Pid() const { return Id; }
  const std::string& Error() const { return Failure; }

 private:
  pid_t Id = -1;
  std::optional<int> Status;
  std::string Failure;
};

struct TRunResult {
  int ExitCode = -1;  // -1: not started, killed or timed out
  std::string Out;
  std::string Err;
};

// Runs a short command to its end (killed after limit) and collects its output.
TRunResult Run(const std::vector<std::string>& argv, const TEnvironment& env,
               std::chrono::milliseconds limit = 15s);

// Polls cond until it holds or limit has passed; true when it held.
template <class Cond>
bool WaitUntil(Cond cond, std::chrono::milliseconds limit, std::chrono::milliseconds step = 40ms);

// The program's path from PATH; /usr/bin/NAME when PATH has none (starting it then says so).
std::string FindProgram(const std::string& name);

std::string ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& bytes);
std::string DescribeStatus(int status);

}  // namespace tavlin::e2e

#include <thread>

template <class Cond>
bool tavlin::e2e::WaitUntil(Cond cond, std::chrono::milliseconds limit, std::chrono::milliseconds step) {
  const auto deadline = TClock::now() + limit;
  for (;;) {
    if (cond()) return true;
    if (TClock::now() >= deadline) return false;
    std::this_thread::sleep_for(step);
  }
}

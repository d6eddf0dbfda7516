#pragma once
// Child processes for the suites that drive real programs: the programs under test, the X server,
// and the short-lived tools (xdotool, import, chattr, man) whose output the tests read.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tavlin::testing {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

// Where the programs were built: TAVLIN_BIN, else the folder of this program (the build puts the
// tests and benchmarks beside the programs). The repository: TAVLIN_SOURCE, else this folder.
fs::path BinDir();
fs::path SourceDir();

// The program's path from PATH (a name with a slash is taken as it is); empty when there is none.
fs::path FindProgram(std::string_view name);

// The environment of this process with some variables set or removed.
class TEnvironment {
 public:
  TEnvironment();
  // Ours, with these NAME=VALUE entries put into it.
  TEnvironment(std::initializer_list<std::string_view> entries);
  void Set(const std::string& name, std::string value) { Values[name] = std::move(value); }
  void Unset(const std::string& name) { Values[name].reset(); }
  void Put(std::string_view entry);  // NAME=VALUE
  std::vector<std::string> Entries() const;

 private:
  std::map<std::string, std::optional<std::string>> Values;
};

// How a child is started. It never inherits our descriptors (ptys, pipes, other children's files),
// it goes when the test goes (also when the test is killed), and it has a process group of its own.
struct TSpawn {
  // Every member has an initializer, so that a designated initializer may name only some of them.
  fs::path Cwd{};                  // empty: ours
  TEnvironment Env{};              // default: ours
  std::optional<uid_t> User{};     // run as this user (and its group of the same number), when we are root
  fs::path Stdin{};                // empty: /dev/null
  fs::path Stdout{}, Stderr{};     // empty: /dev/null
  int PassFd = -1;                 // a descriptor the child gets as its descriptor 3
  fs::path ControllingTerminal{};  // a session of its own with this terminal as its controlling one
};

// A child that is stopped (SIGTERM, then SIGKILL after 3 s) when the object goes, unless it has ended.
class TChild {
 public:
  TChild() = default;
  explicit TChild(const std::vector<std::string>& argv, const TSpawn& how = {}) { Start(argv, how); }
  ~TChild() { Stop(); }
  TChild(TChild&& other) noexcept;
  TChild& operator=(TChild&& other) noexcept;

  // False, with the reason in Error(), when the program cannot be started.
  bool Start(const std::vector<std::string>& argv, const TSpawn& how = {});
  bool Started() const { return Id > 0; }
  const std::string& Error() const { return Failure; }
  pid_t Pid() const { return Id; }

  bool Running();
  // The exit code, or -N when signal N ended it; nothing when it still runs at the deadline.
  std::optional<int> Wait(milliseconds limit);
  void Signal(int sig);
  void Stop();  // SIGTERM, and SIGKILL when it is still there after 3 s; reaped
  void Kill();  // SIGKILL now; reaped

  // From /proc: user plus system CPU seconds, peak resident memory (VmHWM) in KiB.
  double CpuSeconds() const;
  long PeakRssKiB() const;

 private:
  pid_t Id = -1;
  std::optional<int> Status;
  std::string Failure;
};

struct TRunResult {
  int Code = -1;  // the exit code, or -N when signal N ended it (-SIGKILL: killed at the deadline)
  std::string Out, Err;
};

// Runs a program to its end, killed at the deadline, and collects what it writes (how.Stdout and
// how.Stderr are not used). input, when given, is its standard input through a pipe.
TRunResult RunProgram(const std::vector<std::string>& argv, const TSpawn& how = {}, milliseconds limit = 30s,
                      std::optional<std::string_view> input = std::nullopt);

// "exit code 3", "killed by signal Terminated": a code as Wait and RunProgram give it.
std::string DescribeStatus(int code);

// Polls cond until it holds or limit has passed; true when it held.
template <class Cond>
bool WaitUntil(Cond cond, milliseconds limit, milliseconds step = 40ms) {
  const auto deadline = TClock::now() + limit;
  for (;;) {
    if (cond()) return true;
    if (TClock::now() >= deadline) return false;
    std::this_thread::sleep_for(step);
  }
}

}  // namespace tavlin::testing

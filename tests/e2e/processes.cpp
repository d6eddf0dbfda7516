/*
 * Starts programs by fork and exec and collects how they end. TChild keeps a long-lived program,
 * while Run drives a short one to its end and gathers its output; both build their argument and
 * environment arrays first and then share ExecChild for the child's side. Exit statuses come from
 * waitpid, which yields each one once, so TChild stores it for later calls. The file helpers at
 * the end read and write what the programs leave behind.
 */
#include "tests/e2e/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace tavlin::e2e {

TEnvironment::TEnvironment() {
  for (char** e = environ; e && *e; ++e) {
    // Split at the first "=", so "A=b=c" gives the name A and the value "b=c".
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) Values[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
}

std::vector<std::string> TEnvironment::Entries() const {
  std::vector<std::string> out;
  // A removed variable stays in the map without a value and is skipped here, so the child never
  // sees it.
  for (const auto& [name, value] : Values)
    if (value) out.push_back(name + "=" + *value);
  return out;
}

namespace {

// Null-terminated pointer array for execve, built before the fork because allocating memory in the
// child is not async-signal-safe. Pointers refer into Owned, so the object must outlive its use.
struct TCStrings {
  explicit TCStrings(const std::vector<std::string>& strings) : Owned(strings) {
    for (std::string& s : Owned) Pointers.push_back(s.data());
    Pointers.push_back(nullptr);
  }
  std::vector<std::string> Owned;
  std::vector<char*> Pointers;
};

// Only async-signal-safe calls between fork and exec: the test process has threads.
[[noreturn]] void ExecChild(const TCStrings& argv, const TCStrings& envp, const char* cwd, int out, int err,
                            int pass) {
  if (out >= 0) ::dup2(out, STDOUT_FILENO);
  if (err >= 0) ::dup2(err, STDERR_FILENO);
  if (pass >= 0) {
    // dup2 onto the same number does nothing and would leave close-on-exec set, so for 3 the flag
    // is cleared directly. For another number dup2 makes a copy without that flag.
    if (pass == 3) {
      ::fcntl(3, F_SETFD, 0);
    } else {
      ::dup2(pass, 3);
    }
  }
  const int devnull = ::open("/dev/null", O_RDONLY);
  if (devnull >= 0) ::dup2(devnull, STDIN_FILENO);
  // Nothing of ours (ptys, pipes, other children's files) leaks into the program.
  ::close_range(pass >= 0 ? 4 : 3, ~0U, 0);
  // A test that dies (a crash, ctest's timeout) takes its X server, host and terminal with it.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (cwd && *cwd && ::chdir(cwd) != 0) ::_exit(126);
  ::signal(SIGPIPE, SIG_DFL);
  ::execve(argv.Pointers[0], argv.Pointers.data(), envp.Pointers.data());
  ::_exit(127);
}

int OpenForChild(const std::string& path) {
  if (path.empty()) return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

}  // namespace

bool TChild::Start(const TSpawn& spawn) {
  Stop();
  // A status left from an earlier child would make Running report the new one as ended.
  Status.reset();
  // Checked before the fork, since a failed execve in the child shows only as exit code 127.
  if (spawn.Argv.empty() || ::access(spawn.Argv[0].c_str(), X_OK) != 0) {
    Failure = "cannot run " + (spawn.Argv.empty() ? std::string("(nothing)") : spawn.Argv[0]) + ": " +
              std::strerror(errno);
    return false;
  }
  const TCStrings argv(spawn.Argv), envp(spawn.Env.Entries());
  // Stays -1 when the caller gave a descriptor, so the close after the fork leaves the caller's
  // own open.
  const int out = spawn.StdoutFd >= 0 ? -1 : OpenForChild(spawn.StdoutPath);
  const int err = OpenForChild(spawn.StderrPath);
  const pid_t pid = ::fork();
  if (pid == 0) ExecChild(argv, envp, spawn.Cwd.c_str(), spawn.StdoutFd >= 0 ? spawn.StdoutFd : out, err, spawn.PassFd);
  if (out >= 0) ::close(out);
  if (err >= 0) ::close(err);
  if (pid < 0) {
    Failure = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  Id = pid;
  return true;
}

bool TChild::Running() {
  if (Id < 0 || Status) return false;
  int status = 0;
  // WNOHANG returns 0 while the child lives. Its id means it has just been reaped, and the status
  // must be kept now because a second waitpid could not get it.
  const pid_t r = ::waitpid(Id, &status, WNOHANG);
  if (r == Id) {
    Status = status;
    return false;
  }
  return r == 0;
}

std::optional<int> TChild::Wait(std::chrono::milliseconds limit) {
  if (Id < 0) return std::nullopt;
  // Running fills Status as a side effect; past the limit it is still empty, which is the answer.
  WaitUntil([&] { return !Running(); }, limit, 10ms);
  return Status;
}

void TChild::Stop() {
  if (Id < 0) return;
  if (Running()) {
    ::kill(Id, SIGTERM);
    if (!Wait(3s)) {
      ::kill(Id, SIGKILL);
      int status = 0;
      ::waitpid(Id, &status, 0);
      Status = status;
    }
  }
  // With the child reaped, its id may be reused, so a later Stop must not signal it.
  Id = -1;
}

TRunResult Run(const std::vector<std::string>& argv, const TEnvironment& env, std::chrono::milliseconds limit) {
  TRunResult result;
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return result;
  }
  const TCStrings cargv(argv), envp(env.Entries());
  const pid_t pid = ::fork();
  if (pid == 0) ExecChild(cargv, envp, nullptr, outPipe[1], errPipe[1], -1);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (pid < 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return result;
  }
  const auto deadline = TClock::now() + limit;
  bool outOpen = true, errOpen = true, timedOut = false;
  // Both pipes are read together: a child blocked on a full error pipe would never finish its
  // output. End of file arrives once every write end is closed, hence the parent's closes above.
  while (outOpen || errOpen) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    // poll ignores a negative descriptor, so a finished stream drops out while the other goes on.
    pollfd fds[2] = {{outOpen ? outPipe[0] : -1, POLLIN, 0}, {errOpen ? errPipe[0] : -1, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR) break;
    char buf[65536];
    for (int k = 0; k < 2; ++k) {
      if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fds[k].fd, buf, sizeof buf);
      if (n > 0) {
        (k == 0 ? result.Out : result.Err).append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        (k == 0 ? outOpen : errOpen) = false;
      }
    }
  }
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal keeps the default -1.
  if (!timedOut && WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  if (timedOut) result.Err += "\n(timed out after " + std::to_string(limit.count()) + " ms)";
  return result;
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry means the current directory: ":/bin" tries "./name" first.
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "/usr/bin/" + name;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A missing file reads as an empty string, which lets callers poll until the content appears.
  s << in.rdbuf();
  return s.str();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Flushed before the check, so a write error still held in the buffer counts as failure.
  return static_cast<bool>(out.flush());
}

// Takes the raw waitpid word, not an exit code: 256 reads as "exit code 1".
std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("killed by signal ") + ::strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

}  // namespace tavlin::e2e

/*
 * Starts, watches and ends child processes, either held in a TChild or run to their end by
 * RunProgram. Both go through Spawn, which finds the program, opens the standard descriptors it
 * was not given and forks; ExecChild then sets up the child and calls execve. What waitpid reports
 * goes through Encode, which puts exit codes and signals into one number. TChild keeps that number
 * in Status, so a child already reaped is not waited for or signalled again.
 */
#include "tests/support/processes.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <tuple>

#include "tests/support/files.h"
#include "tests/support/users.h"

extern char** environ;

namespace tavlin::testing {

fs::path BinDir() {
  // A variable set to nothing counts as unset.
  if (const char* bin = std::getenv("TAVLIN_BIN"); bin && *bin) return bin;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path("build/bin") : self.parent_path();
}

fs::path SourceDir() {
  if (const char* source = std::getenv("TAVLIN_SOURCE"); source && *source) return source;
  return fs::current_path();
}

fs::path FindProgram(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return fs::path(name);
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty entry in PATH means the current folder, as in a shell: ":/bin" tries ./name first.
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

TEnvironment::TEnvironment() {
  for (char** e = environ; e && *e; ++e) Put(*e);
}

TEnvironment::TEnvironment(std::initializer_list<std::string_view> entries) : TEnvironment() {
  for (std::string_view entry : entries) Put(entry);
}

void TEnvironment::Put(std::string_view entry) {
  // Splits at the first '=', so "A=b=c" sets A to "b=c". An entry without '=' is ignored.
  const auto eq = entry.find('=');
  if (eq != std::string_view::npos)
    Values[std::string(entry.substr(0, eq))] = std::string(entry.substr(eq + 1));
}

std::vector<std::string> TEnvironment::Entries() const {
  std::vector<std::string> out;
  // An unset variable stays in the map without a value and is left out here, while one set to an
  // empty string still gives "NAME=".
  for (const auto& [name, value] : Values)
    if (value) out.push_back(name + "=" + *value);
  return out;
}

namespace {

// The null-terminated pointer array execve wants, with the strings it points into. Pass it by
// reference: a copy's pointers would still lead to the original's strings.
struct TCStrings {
  explicit TCStrings(const std::vector<std::string>& strings) : Owned(strings) {
    for (std::string& s : Owned) Pointers.push_back(s.data());
    Pointers.push_back(nullptr);
  }
  std::vector<std::string> Owned;
  std::vector<char*> Pointers;
};

// The child's standard descriptors; each is closed in the parent once the child has it.
struct TStdFds {
  int In = -1, Out = -1, Err = -1;
  void Close() {
    for (int fd : {In, Out, Err})
      if (fd >= 0) ::close(fd);
    In = Out = Err = -1;
  }
};

// Exit code 3 gives 3, and an end by signal 9 gives -9.
int Encode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return -1;
}

// Only async-signal-safe calls between fork and exec: the test process has threads.
[[noreturn]] void ExecChild(const char* program, const TCStrings& argv, const TCStrings& envp,
                            const TSpawn& how, const TStdFds& fds, pid_t parent) {
  // The child goes when the test goes, also when the test is killed (or died before this line).
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A parent that died before prctl sends no signal any more, but the child then has another
  // parent, which shows here. Status 126 stands for a failed setup, 127 for a failed execve.
  if (::getppid() != parent) ::_exit(126);
  if (how.ControllingTerminal.empty()) {
    ::setpgid(0, 0);
  } else {
    // A new session (and so a group of its own); the first terminal its leader opens is its own.
    const int tty = ::setsid() < 0 ? -1 : ::open(how.ControllingTerminal.c_str(), O_RDWR);
    if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) ::_exit(126);
  }
  ::dup2(fds.In, STDIN_FILENO);
  ::dup2(fds.Out, STDOUT_FILENO);
  ::dup2(fds.Err, STDERR_FILENO);
  // dup2 clears close-on-exec on the new descriptor, but does nothing when both numbers are the
  // same, so a descriptor already at 3 has the flag cleared by hand.
  if (how.PassFd == 3) {
    ::fcntl(3, F_SETFD, 0);
  } else if (how.PassFd >= 0) {
    ::dup2(how.PassFd, 3);
  }
  // Nothing of ours (ptys, pipes, other children's files) leaks into the program.
  ::close_range(how.PassFd >= 0 ? 4 : 3, ~0U, 0);
  // Entered before the user changes, so the folder is reached with the test's own rights.
  if (!how.Cwd.empty() && ::chdir(how.Cwd.c_str()) != 0) ::_exit(126);
  if (how.User && ::geteuid() == 0 && !BecomeUser(*how.User)) ::_exit(126);
  // An ignored signal stays ignored through execve, so a test that ignores SIGPIPE would otherwise
  // hand that on to the program.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &byDefault, nullptr);
  ::execve(program, argv.Pointers.data(), envp.Pointers.data());
  ::_exit(127);
}

// Close-on-exec is right even for the child's own files: the dup2 copies it keeps do not carry the
// flag.
int OpenForChild(const fs::path& path, bool output) {
  if (path.empty()) return ::open("/dev/null", (output ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
  if (!output) return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// Starts the program with the descriptors given (-1: from how); its pid, or -1 with the reason.
pid_t Spawn(const std::vector<std::string>& argv, const TSpawn& how, TStdFds fds, std::string& failure) {
  const fs::path program = argv.empty() ? fs::path() : FindProgram(argv[0]);
  // FindProgram returns a name with a slash unchecked. Testing it here gives the caller a reason
  // in words, where a failed execve could only give status 127.
  if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
    failure = "cannot run " + (argv.empty() ? std::string("(nothing)") : argv[0]) + ": " +
              (program.empty() && !argv.empty() ? "not found on PATH" : std::strerror(errno));
    fds.Close();
    return -1;
  }
  // A descriptor passed in is kept and the others are opened from how. Spawn owns them all from
  // here: they are closed in this process on success and on failure alike.
  for (auto [fd, path, output] :
       {std::tuple(&fds.In, &how.Stdin, false), std::tuple(&fds.Out, &how.Stdout, true),
        std::tuple(&fds.Err, &how.Stderr, true)}) {
    if (*fd >= 0 || (*fd = OpenForChild(*path, output)) >= 0) continue;
    const std::string name = path->empty() ? "/dev/null" : path->string();
    failure = "cannot open " + name + ": " + std::strerror(errno);
    fds.Close();
    return -1;
  }
  // Built before the fork, because allocating memory in the child is not async-signal-safe.
  const TCStrings cargv(argv), envp(how.Env.Entries());
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) ExecChild(program.c_str(), cargv, envp, how, fds, parent);
  if (pid < 0) failure = std::string("fork: ") + std::strerror(errno);
  // If the parent kept the write end of an output pipe, RunProgram would never see the end of that
  // output.
  fds.Close();
  return pid;
}

// A write to a pipe whose reader may be gone, without SIGPIPE ending the test.
ssize_t WriteWithoutSigpipe(int fd, const char* data, std::size_t size) {
  // SIGPIPE from a write goes to the writing thread, so blocking it in this thread is enough.
  // After EPIPE the pending signal is taken with a zero timeout; otherwise it would strike when
  // the old mask returns.
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  const ssize_t n = ::write(fd, data, size);
  const int error = errno;
  if (n < 0 && error == EPIPE) {
    const timespec none{};
    ::sigtimedwait(&pipeSignal, nullptr, &none);
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  // The calls in between may change errno, and RunProgram tells a full pipe from a closed one by
  // it.
  errno = error;
  return n;
}

}  // namespace

TChild::TChild(TChild&& other) noexcept
    : Id(other.Id), Status(other.Status), Failure(std::move(other.Failure)) {
  // The child now has one owner, so the moved-from object's destructor does not stop it.
  other.Id = -1;
}

TChild& TChild::operator=(TChild&& other) noexcept {
  if (this != &other) {
    // The child held until now is ended first, which can take 3 s or more if it ignores SIGTERM.
    Stop();
    Id = other.Id;
    Status = other.Status;
    Failure = std::move(other.Failure);
    other.Id = -1;
  }
  return *this;
}

bool TChild::Start(const std::vector<std::string>& argv, const TSpawn& how) {
  Stop();
  Status.reset();
  Failure.clear();
  Id = Spawn(argv, how, {}, Failure);
  return Id > 0;
}

bool TChild::Running() {
  // Asking also reaps: the first call that finds the child ended stores its status, because
  // waitpid hands it out just once. Later calls answer from Status.
  if (Id <= 0 || Status) return false;
  int status = 0;
  const pid_t r = ::waitpid(Id, &status, WNOHANG);
  if (r == Id) {
    Status = Encode(status);
    return false;
  }
  return r == 0;
}

std::optional<int> TChild::Wait(milliseconds limit) {
  if (Id <= 0) return std::nullopt;
  // The condition is tested before the deadline, so a limit of zero still looks once. Running
  // fills Status on the way.
  WaitUntil([&] { return !Running(); }, limit, 5ms);
  return Status;
}

void TChild::Signal(int sig) {
  if (Running()) ::kill(Id, sig);
}

void TChild::Stop() {
  if (!Running()) return;
  ::kill(Id, SIGTERM);
  // Wait reaps a child that obeys SIGTERM. Signals go to the child alone, not to its group as in
  // RunProgram.
  if (!Wait(3s)) Kill();
}

void TChild::Kill() {
  // Until it is reaped, a child keeps its pid even after it has ended, so the signal cannot reach
  // another process.
  if (Id <= 0 || Status) return;
  ::kill(Id, SIGKILL);
  int status = 0;
  if (::waitpid(Id, &status, 0) == Id) Status = Encode(status);
}

double TChild::CpuSeconds() const {
  const std::string all = ReadFile("/proc/" + std::to_string(Id) + "/stat");
  // The name in the second field may itself hold spaces and brackets, so the last ')' is the one
  // that ends it. Skipping it and a space starts the count at field 3.
  const auto close = all.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  // The times are in clock ticks: 150 and 50 at 100 ticks a second make 2 seconds.
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long TChild::PeakRssKiB() const {
  std::istringstream in(ReadFile("/proc/" + std::to_string(Id) + "/status"));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

TRunResult RunProgram(const std::vector<std::string>& argv, const TSpawn& how, milliseconds limit,
                      std::optional<std::string_view> input) {
  TRunResult result;
  int outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1}, inPipe[2] = {-1, -1};
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 ||
      (input && ::pipe2(inPipe, O_CLOEXEC) != 0)) {
    result.Err = std::string("pipe: ") + std::strerror(errno);
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
      if (fd >= 0) ::close(fd);
    return result;
  }
  // Without input, inPipe[0] is still -1 and Spawn opens how.Stdin instead. The three ends given
  // are closed by Spawn, so only the other ends are closed below.
  const pid_t pid = Spawn(argv, how, {inPipe[0], outPipe[1], errPipe[1]}, result.Err);
  if (pid < 0) {
    result.Code = 127;
    for (int fd : {outPipe[0], errPipe[0], inPipe[1]})
      if (fd >= 0) ::close(fd);
    return result;
  }
  std::string_view toWrite = input.value_or(std::string_view());
  // A blocking write of a large input could hang both sides: the program stuck on its full output
  // pipe, and this loop not reading it.
  if (input) ::fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
  int fds[3] = {outPipe[0], errPipe[0], input ? inPipe[1] : -1};
  std::string* into[2] = {&result.Out, &result.Err};
  // Empty input still means a pipe, closed at once so the program reads end of file.
  if (fds[2] >= 0 && toWrite.empty()) {
    ::close(fds[2]);
    fds[2] = -1;
  }
  const auto deadline = TClock::now() + limit;
  bool timedOut = false;
  std::optional<int> code;
  auto reap = [&](int options) {
    int status = 0;
    if (::waitpid(pid, &status, options) == pid) code = Encode(status);
    return code.has_value();
  };
  while (fds[0] >= 0 || fds[1] >= 0) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - TClock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd polled[3] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}, {fds[2], POLLOUT, 0}};
    // Slices of at most 100 ms, so that the end of the program is noticed even while another
    // process keeps its output open.
    const int ready = ::poll(polled, 3, static_cast<int>(std::min<long>(left, 100)));
    if (ready < 0 && errno != EINTR) break;
    if (ready == 0 && !code && reap(WNOHANG)) {
      // Ended, while something it started still holds its output: what is there is taken, no more.
      for (int k = 0; k < 2; ++k)
        if (fds[k] >= 0) ::fcntl(fds[k], F_SETFL, O_NONBLOCK);
    }
    char buf[65536];
    for (int k = 0; k < 2; ++k) {
      // POLLHUP can come without POLLIN at the end of the output, and the read then returns 0.
      // Once the program has ended, both are read whatever poll says: they no longer block, and an
      // empty one fails with EAGAIN and is closed.
      if (fds[k] < 0 || !(code || (polled[k].revents & (POLLIN | POLLHUP | POLLERR)))) continue;
      const ssize_t n = ::read(fds[k], buf, sizeof buf);
      if (n > 0) {
        into[k]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[k]);
        fds[k] = -1;
      }
    }
    if (fds[2] >= 0 && (polled[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n =
          WriteWithoutSigpipe(fds[2], toWrite.data(), std::min<std::size_t>(toWrite.size(), 65536));
      if (n > 0) toWrite.remove_prefix(static_cast<std::size_t>(n));
      // Closing tells the program its input is complete. A program that stops reading early gives
      // EPIPE, which ends the writing but is not reported as a failure.
      if (toWrite.empty() || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        ::close(fds[2]);
        fds[2] = -1;
      }
    }
  }
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
  // A program that closed its output may still run for a moment; it has until the deadline.
  while (!code && !timedOut && !reap(WNOHANG)) {
    if (TClock::now() >= deadline)
      timedOut = true;
    else
      std::this_thread::sleep_for(1ms);
  }
  if (timedOut) {
    ::kill(-pid, SIGKILL);  // its group: a hung tool's own children go too
    ::kill(pid, SIGKILL);
    // After SIGKILL this blocking wait is short, and it sets the code to -9.
    if (!code) reap(0);
    result.Err += "\n(timed out after " + std::to_string(limit.count()) + " ms)";
  }
  result.Code = code.value_or(-1);
  return result;
}

std::string DescribeStatus(int code) {
  // Encode in reverse: zero and up is an exit code, and -9 is signal 9, "Killed".
  if (code >= 0) return "exit code " + std::to_string(code);
  return std::string("killed by signal ") + ::strsignal(-code);
}

}  // namespace tavlin::testing

/*
 * Starts a program with fork and execve, wires its standard streams to a pseudo-terminal or three
 * pipes, and follows it until it is reaped. Start prepares strings and descriptors before the
 * fork, then blocks on a status pipe until the child has either executed the program or reported
 * an errno. After that Id, Ended and the descriptors hold the state: Poll records the wait status
 * once, and Stop and the destructor act only while none is recorded.
 */
#include "platform/posix/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace tavlin {

namespace fs = std::filesystem;

namespace {

// NUL-terminated arrays made before fork, so the child calls nothing but async-signal-safe functions.
struct TCStrings {
  std::vector<std::string> Strings;
  std::vector<char*> Pointers;
  // Call once Strings is complete: the pointers lead into its elements, so a later change to them
  // would leave the pointers dangling. Moving the whole struct keeps them valid, as the vector's
  // storage moves along.
  void Seal() {
    Pointers.clear();
    for (auto& s : Strings) Pointers.push_back(s.data());
    Pointers.push_back(nullptr);
  }
};

TCStrings EnvironmentFor(const TChildStart& start) {
  TCStrings env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    // Whole names are compared, so a TERM given in start drops the inherited TERM=... but keeps
    // TERMINFO=...
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [key, value] : start.Environment) replaced = replaced || key == name;
    if (!replaced) env.Strings.push_back(entry);
  }
  for (const auto& [key, value] : start.Environment) env.Strings.push_back(key + "=" + value);
  env.Seal();
  return env;
}

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

bool Pipe(TUniqueFd& read, TUniqueFd& write) {
  int fds[2];
  // O_CLOEXEC makes a successful execve close the child's copies, which is how the status pipe
  // signals success.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  read.Reset(fds[0]);
  write.Reset(fds[1]);
  return true;
}

// In the child after fork: only async-signal-safe calls. Reports errno on the status pipe and exits.
[[noreturn]] void RunChild(const char* program, char* const* argv, char* const* envp, const char* folder,
                           int in, int out, int err, bool pty, int statusPipe) {
  // Blocked and ignored signals would outlast execve, so both are reset for the new program.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) ::signal(sig, SIG_DFL);
  ::setsid();
  // Needs the setsid just before: only a session leader without a terminal can take one as its
  // controlling terminal.
  if (pty) ::ioctl(in, TIOCSCTTY, 0);
  // The copies made by dup2 lack the close-on-exec flag, so 0, 1 and 2 stay open in the program.
  if (::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) goto fail;
  if (folder && ::chdir(folder) != 0) goto fail;
  ::execve(program, argv, envp);
// Also reached by falling through, since execve returns only on failure. errno is saved before
// write can change it.
fail:
  const int error = errno;
  [[maybe_unused]] const ssize_t n = ::write(statusPipe, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

fs::path FindOnPath(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return program;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    // An empty entry means the current folder: "/bin::/usr/bin" tries /bin, then ".", then
    // /usr/bin.
    const std::size_t colon = dirs.find(':');
    const fs::path candidate =
        fs::path(dirs.substr(0, colon).empty() ? "." : dirs.substr(0, colon)) / program;
    // Directories usually carry the execute bit too, so access alone would accept them.
    if (::access(candidate.c_str(), X_OK) == 0 && !fs::is_directory(candidate)) return candidate;
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

TChildProcess::~TChildProcess() {
  if (Id < 0 || Ended) return;
  Stop();
  // Up to 50 polls 10 ms apart give the program about half a second before SIGKILL.
  for (int i = 0; i < 50 && !Poll(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!Ended) {
    ::kill(Id, SIGKILL);
    int status = 0;
    ::waitpid(Id, &status, 0);
  }
}

bool TChildProcess::Start(const TChildStart& start, std::string& failure) {
  if (Id >= 0) {
    failure = "a program is running already";
    return false;
  }
  if (start.Argv.empty() || start.Argv[0].empty()) {
    failure = "no program named";
    return false;
  }
  const fs::path program = FindOnPath(start.Argv[0]);
  if (program.empty() || ::access(program.c_str(), X_OK) != 0) {
    failure =
        "cannot run " + start.Argv[0] + ": " + (program.empty() ? "not found on PATH" : std::strerror(errno));
    return false;
  }
  TCStrings argv;
  argv.Strings = start.Argv;
  argv.Seal();
  TCStrings envp = EnvironmentFor(start);
  const std::string folder = start.WorkingDirectory.string();

  // The child's ends and ours.
  TUniqueFd childIn, childOut, childErr, statusRead, statusWrite;
  if (!Pipe(statusRead, statusWrite)) {
    failure = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  if (start.OnPseudoTerminal) {
    // O_NOCTTY keeps this process from acquiring the terminal as its own.
    TUniqueFd master(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master.Valid() || ::grantpt(master.Get()) != 0 || ::unlockpt(master.Get()) != 0) {
      failure = std::string("pseudo-terminal: ") + std::strerror(errno);
      return false;
    }
    char name[128];
    if (::ptsname_r(master.Get(), name, sizeof name) != 0) {
      failure = std::string("pseudo-terminal: ") + std::strerror(errno);
      return false;
    }
    childIn.Reset(::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!childIn.Valid()) {
      failure = std::string("pseudo-terminal: ") + std::strerror(errno);
      return false;
    }
    // Set before the fork, so the program finds the right size from its start; winsize takes rows
    // first.
    const winsize size{start.Rows, start.Columns, 0, 0};
    ::ioctl(master.Get(), TIOCSWINSZ, &size);
    InFd = std::move(master);
    OnPty = true;
  } else {
    TUniqueFd ourIn, ourOut, ourErr;
    if (!Pipe(childIn, ourIn) || !Pipe(ourOut, childOut) || !Pipe(ourErr, childErr)) {
      failure = std::string("pipe: ") + std::strerror(errno);
      return false;
    }
    InFd = std::move(ourIn);
    OutFd = std::move(ourOut);
    ErrFd = std::move(ourErr);
    OnPty = false;
  }
  const int in = childIn.Get();
  const int out = OnPty ? in : childOut.Get();
  const int err = OnPty ? in : childErr.Get();

  const pid_t pid = ::fork();
  if (pid == 0)
    RunChild(program.c_str(), argv.Pointers.data(), envp.Pointers.data(),
             folder.empty() ? nullptr : folder.c_str(), in, out, err, OnPty, statusWrite.Get());
  if (pid < 0) {
    failure = std::string("fork: ") + std::strerror(errno);
    InFd.Reset();
    OutFd.Reset();
    ErrFd.Reset();
    return false;
  }
  // Our copy of the write end must go first, or the read below would never see end of file after a
  // successful execve.
  statusWrite.Reset();
  int error = 0;
  ssize_t n;
  do n = ::read(statusRead.Get(), &error, sizeof error);
  while (n < 0 && errno == EINTR);
  // A whole int is the child's errno, and the child is reaped here; 0 bytes mean execve closed the
  // pipe.
  if (n == sizeof error) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    failure = "cannot run " + start.Argv[0] + ": " + std::strerror(error);
    InFd.Reset();
    OutFd.Reset();
    ErrFd.Reset();
    return false;
  }
  Id = pid;
  Ended.reset();
  // Only our ends become non-blocking; the program's ends are separate open files and keep
  // blocking.
  for (int fd : {InFd.Get(), OutFd.Get(), ErrFd.Get()})
    if (fd >= 0) SetNonBlocking(fd);
  return true;
}

void TChildProcess::Resize(uint16_t columns, uint16_t rows) const {
  if (!OnPty || !InFd.Valid()) return;
  const winsize size{rows, columns, 0, 0};
  ::ioctl(InFd.Get(), TIOCSWINSZ, &size);
}

std::optional<int> TChildProcess::Poll() {
  // After a recorded end waitpid is not called again, as the system may have given the number to
  // another process.
  if (Id < 0 || Ended) return Ended;
  int status = 0;
  if (::waitpid(Id, &status, WNOHANG) == Id) Ended = status;
  return Ended;
}

void TChildProcess::Stop() const {
  if (Id >= 0 && !Ended) ::kill(Id, OnPty ? SIGHUP : SIGTERM);
}

}  // namespace tavlin

/*
 * Runs the terminal program as a user would meet it and lets a test play both the host and the
 * user. TXServer starts a private display, TPty supplies the serial line, and TTavlinRun starts
 * the program on both, then works its menus through xdotool. Processes are started through TChild,
 * which kills and reaps what it still owns when it goes; RunProgram adds captured output. Bytes
 * from the terminal gather in the Got buffer of TPty, whichever method happens to read them. The
 * display and the line have to be up before the program starts.
 */
#include "tests/reliability/harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace tavlin::reliability {

fs::path BinDir() {
  const char* bin = std::getenv("TAVLIN_BIN");
  return bin ? fs::path(bin) : fs::path("build/bin");
}

fs::path SourceDir() {
  const char* source = std::getenv("TAVLIN_SOURCE");
  return source ? fs::path(source) : fs::current_path();
}

TTempDir::TTempDir(std::string_view tag) {
  std::random_device seed;
  // create_directory gives false for a folder that already exists, so the name taken is one this
  // object made itself and may later delete. A clash just draws another number.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = fs::temp_directory_path() /
                         ("tavlin-" + std::string(tag) + "-" + std::to_string(::getpid()) + "-" +
                          std::to_string(seed() % 1000000));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      Dir = candidate;
      return;
    }
  }
  // After a hundred failures the shared temporary folder stands in. The destructor compares
  // against it, so that it is never emptied.
  Dir = fs::temp_directory_path();
}

TTempDir::~TTempDir() {
  if (Dir.empty() || Dir == fs::temp_directory_path()) return;
  // A test may have made the folder immutable or read-only; it goes all the same.
  {
    // The immutable flag has to go first, since neither the permissions nor the contents can be
    // changed while it is set. TChild is used directly because RunProgram makes a TTempDir of its
    // own, whose destructor would come back here without end.
    TChild chattr({"chattr", "-R", "-f", "-i", Dir.string()});
    if (!chattr.Wait(milliseconds(5000))) chattr.Kill();
  }
  std::error_code ec;
  fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(Dir, ec);
}

fs::path TTempDir::Sub(std::string_view name) const {
  fs::path sub = Dir / name;
  fs::create_directories(sub);
  return sub;
}

// A file that is missing or can't be opened reads as an empty string; the /proc readers below
// count on that for a process that is gone.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

bool WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string RandomBytes(std::size_t n, unsigned seed) {
  // The standard fixes the sequence of mt19937, so one seed gives the same bytes on every run and
  // a failure can be repeated.
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

// The thread starts inside the initialiser and uses Stop, Sent and Done at once, so those members
// have to be initialised before Thread. It owns its copy of the data, but fd belongs to the caller
// and must stay open until the destructor has joined.
TFloodWriter::TFloodWriter(int fd, std::string data, std::size_t repeat)
    : Thread([this, fd, data = std::move(data), repeat] {
        for (std::size_t i = 0; i < repeat && !Stop; ++i) {
          std::string_view left = data;
          while (!left.empty() && !Stop) {
            const ssize_t n = ::write(fd, left.data(), left.size());
            if (n > 0) {
              left.remove_prefix(static_cast<std::size_t>(n));
              Sent += static_cast<std::size_t>(n);
            } else {
              // A full line is waited for in steps of 50 ms, so that Stop is noticed even when the
              // other side has ceased reading. This relies on a non-blocking descriptor, such as
              // the master of TPty.
              pollfd p{fd, POLLOUT, 0};
              ::poll(&p, 1, 50);
            }
          }
        }
        Done = true;
      }) {}

TFloodWriter::~TFloodWriter() {
  Stop = true;
  Thread.join();
}

// --- child processes ---

namespace {

int OpenOutput(const fs::path& path) {
  if (path.empty()) return ::open("/dev/null", O_WRONLY);
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

}  // namespace

TChild::TChild(const std::vector<std::string>& argv, const TSpawnOptions& options) {
  // Everything the child needs is prepared before the fork.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const auto& add : options.Env) {
    // The name is compared together with its '=', so setting DISPLAY= leaves a variable such as
    // DISPLAY_X alone. An inherited entry is replaced, and of two added entries with one name the
    // later wins.
    const std::string name = add.substr(0, add.find('=') + 1);
    std::erase_if(env, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    env.push_back(add);
  }
  // Pointers are taken only now that env is complete: another push_back could move the strings and
  // leave them dangling.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const int out = OpenOutput(options.Stdout), err = OpenOutput(options.Stderr);
  const int in = ::open("/dev/null", O_RDONLY);
  const pid_t parent = ::getpid();

  Id = ::fork();
  if (Id == 0) {
    // The child goes when the test goes, also when the test is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the test died between the fork and prctl, no death signal would ever come; the changed
    // parent id reveals that case. Exit code 126 stands for a failed preparation here, 127 for a
    // program that could not be executed.
    if (::getppid() != parent) ::_exit(126);
    if (options.ControllingTerminal.empty()) {
      ::setpgid(0, 0);
    } else {
      // A new session (and so a group of its own); the first terminal its leader opens is its own.
      const int tty = ::setsid() < 0 ? -1 : ::open(options.ControllingTerminal.c_str(), O_RDWR);
      if (tty < 0 || ::ioctl(tty, TIOCSCTTY, 0) != 0) ::_exit(126);
    }
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The folder is entered before the user changes, so root's rights still apply to it. A
    // relative program path is therefore looked up from WorkDir.
    if (!options.WorkDir.empty() && ::chdir(options.WorkDir.c_str()) != 0) ::_exit(126);
    if (options.User && ::geteuid() == 0) {
      const gid_t gid = static_cast<gid_t>(*options.User);
      // Groups first and the user last: after setuid the process would no longer have the right to
      // change its groups.
      if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(*options.User) != 0) ::_exit(126);
    }
    ::execve(args[0], args.data(), envp.data());
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(err);
  ::close(in);
}

TChild::~TChild() { Kill(); }

// The emptied object has Id -1, which makes its Kill, and so its destructor, do nothing; otherwise
// the moved child would be killed.
TChild::TChild(TChild&& other) noexcept : Id(other.Id), Status(other.Status) { other.Id = -1; }

TChild& TChild::operator=(TChild&& other) noexcept {
  if (this != &other) {
    Kill();
    Id = other.Id;
    Status = other.Status;
    other.Id = -1;
  }
  return *this;
}

// This also collects the child once it has ended. Status then holds the exit code, or the negated
// signal number (-9 after SIGKILL), and its presence keeps the later methods from waiting for or
// signalling a process id the system may have given away.
bool TChild::Running() {
  if (Id <= 0 || Status) return false;
  int status = 0;
  if (::waitpid(Id, &status, WNOHANG) == Id) {
    Status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return false;
  }
  return true;
}

// No value means that the time ran out, and the child is still running then, or that there never
// was one. A timeout does not kill; that is left to the caller.
std::optional<int> TChild::Wait(milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  while (Running()) {
    if (Clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(5));
  }
  return Status;
}

void TChild::Signal(int sig) {
  if (Running()) ::kill(Id, sig);
}

// Blocks until the child is collected, so no zombie is left. A child already collected keeps the
// Status it had.
void TChild::Kill() {
  if (Id <= 0) return;
  if (!Status) {
    ::kill(Id, SIGKILL);
    int status = 0;
    if (::waitpid(Id, &status, 0) == Id) Status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
}

double TChild::CpuSeconds() const {
  const std::string all = ReadFile("/proc/" + std::to_string(Id) + "/stat");
  // The second field is the program name in brackets, which may itself hold blanks and brackets,
  // so counting starts behind the last ')'. What follows is field 3; fields 14 and 15 are user and
  // system time in clock ticks, so 250 ticks at 100 a second make 2.5 s.
  const auto close = all.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(all.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

long TChild::PeakRssKiB() const {
  std::istringstream in(ReadFile("/proc/" + std::to_string(Id) + "/status"));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// Output goes to files rather than pipes, so a talkative program can't block on a full pipe while
// Wait merely polls. Stdout and Stderr in the caller's options are overridden. On a timeout the
// code is -SIGKILL and what was written so far is still returned.
TRunResult RunProgram(const std::vector<std::string>& argv, const TSpawnOptions& options, milliseconds timeout) {
  TTempDir dir("run");
  TSpawnOptions o = options;
  o.Stdout = dir / "out";
  o.Stderr = dir / "err";
  TChild child(argv, o);
  TRunResult result;
  const auto code = child.Wait(timeout);
  if (!code) child.Kill();
  result.Code = code.value_or(-SIGKILL);
  result.Out = ReadFile(o.Stdout);
  result.Err = ReadFile(o.Stderr);
  return result;
}

uid_t NobodyUid() {
  const passwd* pw = ::getpwnam("nobody");
  return pw ? pw->pw_uid : 65534;
}

// --- the pseudo-terminal ---

TPty::TPty() {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
  char name[256] = {};
  if (::ttyname_r(slave, name, sizeof name) != 0) {
    ::close(master);
    ::close(slave);
    return;
  }
  termios t{};
  // Raw mode stops echo and the translation of CR and LF, so both sides see the bytes as sent.
  // Close-on-exec keeps children from inheriting the descriptors, which would hold the line open
  // after Hangup.
  for (int fd : {master, slave}) {
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  // The slave stays open here too: without a holder, reading the master fails on Linux whenever
  // the terminal has the port closed. The members are set only once everything has worked.
  Master = master;
  Slave = slave;
  Name = name;
}

TPty::~TPty() { Hangup(); }

void TPty::Hangup() {
  if (Slave >= 0) ::close(Slave);
  if (Master >= 0) ::close(Master);
  Slave = Master = -1;
}

std::size_t TPty::NotYetRead() const {
  int waiting = 0;
  if (Slave < 0 || ::ioctl(Slave, FIONREAD, &waiting) != 0) return 0;
  return static_cast<std::size_t>(waiting);
}

bool TPty::WaitAllRead(milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  // One empty look may just be a gap in the stream, so five in a row are required, about 20 ms
  // apart. Looks of 0, 0, 300, 0 bytes take the count through 1, 2, 0, 1.
  for (int quiet = 0; quiet < 5;) {
    if (Clock::now() >= until) return false;
    quiet = NotYetRead() == 0 ? quiet + 1 : 0;
    Drain(milliseconds(20));  // and keep what the terminal sends meanwhile
  }
  return true;
}

bool TPty::WaitFor(std::string_view marker, milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  for (;;) {
    // The whole of Got is searched, so a marker that came earlier counts at once. Looking before
    // the clock is checked means that bytes from the last read are still considered.
    if (Got.find(marker) != std::string::npos) return true;
    const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now()).count();
    if (left <= 0 || Master < 0) return false;
    pollfd p{Master, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::min<long>(left, 50))) > 0 && (p.revents & POLLIN)) {
      char buf[65536];
      const ssize_t n = ::read(Master, buf, sizeof buf);
      if (n > 0) Got.append(buf, static_cast<std::size_t>(n));
    }
  }
}

std::string TPty::Drain(milliseconds time) {
  const std::size_t before = Got.size();
  // Waiting for a marker that is not expected to come makes WaitFor collect input for the full
  // time; the part of Got added meanwhile is the result.
  WaitFor(std::string_view("\xff\xfe\xfd never sent", 8), time);
  return Got.substr(before);
}

bool TPty::WriteAll(std::string_view bytes, milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  while (!bytes.empty()) {
    // False may leave a beginning of the bytes already written. Input is read during the wait for
    // room as well, since a terminal stuck in a write of its own might otherwise never get round
    // to reading.
    if (Master < 0 || Clock::now() >= until) return false;
    const ssize_t n = ::write(Master, bytes.data(), std::min<std::size_t>(bytes.size(), 65536));
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    // Room comes as the terminal reads; what it sends back meanwhile is kept.
    pollfd p{Master, POLLOUT | POLLIN, 0};
    ::poll(&p, 1, 20);
    if (p.revents & POLLIN) {
      char buf[4096];
      const ssize_t r = ::read(Master, buf, sizeof buf);
      if (r > 0) Got.append(buf, static_cast<std::size_t>(r));
    }
  }
  return true;
}

// --- the X server ---

TXServer::TXServer() {
  int fds[2];
  if (::pipe(fds) != 0) return;
  // Xvfb chooses a free display and tells its number on the descriptor; parallel tests never clash.
  // Its write end as a descriptor number of its own, left open across the exec.
  const int wanted = ::fcntl(fds[1], F_DUPFD, 100);
  ::close(fds[1]);
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  Server = TChild({"Xvfb", "-displayfd", std::to_string(wanted), "-screen", "0", "1280x1024x24", "-nolisten",
                   "tcp"});
  ::close(wanted);
  std::string number;
  const auto until = Clock::now() + milliseconds(15000);
  // The parent's copy of the write end is closed by now, so a server that dies ends the read with
  // 0 at once instead of using up the 15 seconds. A line "7" becomes display ":7".
  while (Clock::now() < until && number.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) > 0) {
      char buf[32];
      const ssize_t n = ::read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
    }
  }
  ::close(fds[0]);
  if (number.find('\n') == std::string::npos) return;
  Display = ":" + number.substr(0, number.find('\n'));
}

TXServer::~TXServer() {
  // SIGTERM gives the server the chance to remove its lock file and socket; SIGKILL follows only
  // if it hasn't ended after three seconds.
  Server.Signal(SIGTERM);
  if (!Server.Wait(milliseconds(3000))) Server.Kill();
}

std::string TXServer::Xdo(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv, TSpawnOptions{{}, {EnvEntry()}, {}, {}, {}}, milliseconds(10000)).Out;
}

std::optional<std::string> TXServer::WaitWindow(std::string_view titlePattern, milliseconds timeout) const {
  const auto until = Clock::now() + timeout;
  // At least one look is made, even with a timeout of zero. If several windows match, the first
  // one listed is returned.
  do {
    std::istringstream ids(Xdo({"search", "--onlyvisible", "--name", std::string(titlePattern)}));
    std::string id;
    if (ids >> id) return id;
    std::this_thread::sleep_for(milliseconds(50));
  } while (Clock::now() < until);
  return std::nullopt;
}

bool TXServer::WaitWindowGone(std::string_view titlePattern, milliseconds timeout) const {
  const auto until = Clock::now() + timeout;
  do {
    std::istringstream ids(Xdo({"search", "--onlyvisible", "--name", std::string(titlePattern)}));
    std::string id;
    if (!(ids >> id)) return true;
    std::this_thread::sleep_for(milliseconds(50));
  } while (Clock::now() < until);
  return false;
}

void TXServer::Key(std::string_view keys) const { Xdo({"key", "--delay", "30", std::string(keys)}); }

void TXServer::Focus(const std::string& window) const { Xdo({"windowfocus", "--sync", window}); }

// --- the terminal ---

TTavlinRun::TTavlinRun(const TXServer& x, const fs::path& workDir, const std::string& com1Device,
                       const fs::path& program, std::vector<std::string> extraEnv, std::optional<uid_t> user,
                       const std::vector<std::string>& extraArgs, fs::path controllingTerminal)
    : X(x), ErrPath(workDir.parent_path() / "tavlin.stderr") {
  // Added behind the caller's entries, so these two win over any of the same name.
  extraEnv.push_back(x.EnvEntry());
  extraEnv.push_back("QT_QPA_PLATFORM=xcb");
  TSpawnOptions options{workDir, std::move(extraEnv), user, {}, ErrPath, std::move(controllingTerminal)};
  std::vector<std::string> argv{program.string()};
  if (!com1Device.empty()) {
    argv.push_back("--device");
    argv.push_back("COM1=" + com1Device);
  }
  argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
  Child = TChild(argv, options);
}

std::optional<std::string> TTavlinRun::WaitMainWindow(milliseconds timeout) {
  // The name is a regular expression; the anchors keep longer titles from matching. Focus follows
  // because Key sends to whichever window has it.
  auto id = X.WaitWindow("^Tavlin 1.5 for Ost$", timeout);
  if (id) {
    Window = *id;
    X.Focus(Window);
  }
  return id;
}

std::optional<int> TTavlinRun::Quit(milliseconds timeout) {
  if (Window.empty() && !WaitMainWindow()) return std::nullopt;
  X.Focus(Window);
  X.Key("alt+c");
  X.Key("q");
  // The Exit box need not appear; without it this costs the full five seconds before the wait for
  // the process begins.
  if (X.WaitWindow("^Exit$", milliseconds(5000))) X.Key("n");
  return Child.Wait(timeout);
}

std::string TTavlinRun::SaveScreen(const fs::path& path) {
  WaitMainWindow();
  X.Key("alt+s");
  X.Key("s");
  // The message is returned in place of the screen, so a comparison in the test fails with its
  // cause readable.
  if (!X.WaitWindow("^File Save As$", milliseconds(10000))) return "(no File Save As dialog)";
  X.Key("ctrl+a");
  X.Xdo({"type", "--delay", "5", path.string()});
  X.Key("Return");
  X.WaitWindowGone("^File Save As$", milliseconds(10000));
  // Existence is taken as the sign of the save, for up to 10 s, so the path must not exist
  // beforehand: an old file would be read back at once.
  for (int i = 0; i < 200 && !fs::exists(path); ++i) std::this_thread::sleep_for(milliseconds(50));
  // The save writes 60 short lines at once; a moment more and it is whole.
  std::this_thread::sleep_for(milliseconds(100));
  return ReadFile(path);
}

}  // namespace tavlin::reliability

#pragma once
// What the fault and flood tests need to drive the real programs from outside: child processes
// with their CPU time and peak memory, a pseudo-terminal standing in for the serial device, a
// private Xvfb server with xdotool for keys and menus, and temporary folders. Shared with the
// measurements in bench/reliability.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tavlin::reliability {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Where the programs were built (TAVLIN_BIN) and the repository (TAVLIN_SOURCE).
fs::path BinDir();
fs::path SourceDir();

// A fresh folder, removed with everything in it at the end (immutable flags cleared first).
class TTempDir {
 public:
  explicit TTempDir(std::string_view tag);
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const fs::path& Path() const { return Dir; }
  fs::path operator/(std::string_view name) const { return Dir / name; }
  // A folder inside, made now.
  fs::path Sub(std::string_view name) const;

 private:
  fs::path Dir;
};

std::string ReadFile(const fs::path& path);
// n bytes of a fixed pseudo-random sequence.
std::string RandomBytes(std::size_t n, unsigned seed);
bool WriteFile(const fs::path& path, std::string_view bytes);

struct TSpawnOptions {
  fs::path WorkDir;
  std::vector<std::string> Env;  // NAME=VALUE added to the test's environment
  std::optional<uid_t> User;     // run as this user (and its own group), when we are root
  fs::path Stdout, Stderr;       // empty: /dev/null
  fs::path ControllingTerminal{};  // a session of its own with this terminal as its controlling one
};

// A child process, killed and reaped when the object goes.
class TChild {
 public:
  TChild() = default;
  TChild(const std::vector<std::string>& argv, const TSpawnOptions& options = {});
  ~TChild();
  TChild(TChild&& other) noexcept;
  TChild& operator=(TChild&& other) noexcept;

  pid_t Pid() const { return Id; }
  bool Running();
  // The exit code, or -signal when killed; nullopt when still running after timeout.
  std::optional<int> Wait(milliseconds timeout);
  void Signal(int sig);
  void Kill();  // SIGKILL and reap

  // From /proc: user plus system CPU seconds, peak resident memory in KiB.
  double CpuSeconds() const;
  long PeakRssKiB() const;

 private:
  pid_t Id = -1;
  std::optional<int> Status;
};

// Runs a program to its end; its exit code (or -signal) with what it wrote.
struct TRunResult {
  int Code = -1;
  std::string Out, Err;
};
TRunResult RunProgram(const std::vector<std::string>& argv, const TSpawnOptions& options = {},
               milliseconds timeout = milliseconds(30000));

// A pseudo-terminal: the terminal opens the slave by its path, the test plays the line on the
// master. The test keeps a slave descriptor of its own so the master never reads EIO between the
// terminal's opens; both sides are raw.
class TPty {
 public:
  TPty();
  ~TPty();
  TPty(const TPty&) = delete;
  TPty& operator=(const TPty&) = delete;

  bool Ok() const { return Master >= 0; }
  const std::string& SlavePath() const { return Name; }
  int MasterFd() const { return Master; }

  // Reads what the terminal sent until `marker` has been seen (everything read is kept) or the
  // time is up; true when seen.
  bool WaitFor(std::string_view marker, milliseconds timeout);
  // Reads for a while; what arrived.
  std::string Drain(milliseconds time);
  // Everything read so far.
  const std::string& Received() const { return Got; }
  void ClearReceived() { Got.clear(); }
  // Writes all bytes, waiting for room; false when the line went away or the time ran out.
  bool WriteAll(std::string_view bytes, milliseconds timeout = milliseconds(60000));
  // The device goes away: both of our ends close.
  void Hangup();
  // Bytes written to the master that the terminal has not read yet.
  std::size_t NotYetRead() const;
  // Waits until the terminal has read everything written to it (the count stays 0 for a moment);
  // false when the time ran out.
  bool WaitAllRead(milliseconds timeout);

 private:
  int Master = -1, Slave = -1;
  std::string Name;
  std::string Got;
};

// Writes data `repeat` times to a descriptor at full speed on a thread of its own; it only writes,
// so the test may read the same pseudo-terminal meanwhile.
class TFloodWriter {
 public:
  TFloodWriter(int fd, std::string data, std::size_t repeat);
  ~TFloodWriter();
  std::atomic<bool> Stop{false}, Done{false};
  std::atomic<std::size_t> Sent{0};

 private:
  std::thread Thread;
};

// A private X server (Xvfb picks a free display itself) and xdotool on it.
class TXServer {
 public:
  TXServer();
  ~TXServer();
  bool Ok() const { return !Display.empty(); }
  const std::string& Name() const { return Display; }
  // DISPLAY=... for a child's environment.
  std::string EnvEntry() const { return "DISPLAY=" + Display; }

  // xdotool with these arguments; its standard output.
  std::string Xdo(const std::vector<std::string>& args) const;
  // The first visible window whose title matches the pattern, waiting for it to appear.
  std::optional<std::string> WaitWindow(std::string_view titlePattern, milliseconds timeout) const;
  // True once no visible window matches any more.
  bool WaitWindowGone(std::string_view titlePattern, milliseconds timeout) const;
  // Keys to the focused window, e.g. Key("alt+c").
  void Key(std::string_view keys) const;
  void Focus(const std::string& window) const;

 private:
  TChild Server;
  std::string Display;
};

// The terminal program in a folder of its own (a subfolder of a TTempDir: its standard error goes
// to tavlin.stderr beside it), on a private X server, with COM1 on a device (none: no --device)
// and any further arguments.
class TTavlinRun {
 public:
  TTavlinRun(const TXServer& x, const fs::path& workDir, const std::string& com1Device,
             const fs::path& program = BinDir() / "tavlin", std::vector<std::string> extraEnv = {},
             std::optional<uid_t> user = std::nullopt, const std::vector<std::string>& extraArgs = {},
             fs::path controllingTerminal = {});

  TChild& Process() { return Child; }
  // Waits for the main window and gives it the focus; its id.
  std::optional<std::string> WaitMainWindow(milliseconds timeout = milliseconds(20000));
  // Communication, Quit, then No in "Quit with Hang Up?": the exit code (nullopt: no exit).
  std::optional<int> Quit(milliseconds timeout = milliseconds(20000));
  // Screen save to File through its dialog, into path; the file's bytes.
  std::string SaveScreen(const fs::path& path);
  // What the program wrote to its standard error.
  std::string Errors() const { return ReadFile(ErrPath); }

 private:
  const TXServer& X;
  fs::path ErrPath;
  TChild Child;
  std::string Window;
};

// A user without rights for "not permitted" cases when the tests run as root.
uid_t NobodyUid();

}  // namespace tavlin::reliability

// 10 MiB by ZMODEM over a pseudo-terminal: sz on the slave, and on the master either rz itself (its
// standard input and output the master) or rz through the transfer engine pumped as the window's
// loop pumps it. Prints the median of three runs of each and the ratio (the aim: within 1.5).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/transfer/line_transfers.h"

namespace fs = std::filesystem;
using namespace std::chrono;
using namespace tavlin;

namespace {

// Starts argv in folder with in and out as its standard input and output and its errors discarded.
// Returns the child's pid, which the caller must reap.
pid_t Spawn(const std::vector<std::string>& argv, const fs::path& folder, int in, int out) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    ::dup2(in, 0);
    ::dup2(out, 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    // The pointers borrow the strings in argv, which stay alive in the child until execvp replaces
    // it; the closing nullptr ends the list as execvp requires.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

// Both ends stay open here for the whole run, so sz's exit doesn't close the last slave descriptor
// and hang up the master.
struct TPty {
  int Master = -1, Slave = -1;
  TPty() {
    ::openpty(&Master, &Slave, nullptr, nullptr, nullptr);
    termios t;
    ::tcgetattr(Slave, &t);
    ::cfmakeraw(&t);
    // cfmakeraw leaves IXOFF alone. With flow control on, 0x11 and 0x13 bytes in the transfer
    // could be taken as XON and XOFF.
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
    ::cfsetspeed(&t, B4000000);
    ::tcsetattr(Slave, TCSANOW, &t);
    ::fcntl(Master, F_SETFD, FD_CLOEXEC);
    ::fcntl(Slave, F_SETFD, FD_CLOEXEC);
  }
  ~TPty() {
    ::close(Master);
    ::close(Slave);
  }
};

double Direct(const fs::path& host, const fs::path& downloads) {
  TPty pty;
  const auto start = steady_clock::now();
  const pid_t sz = Spawn({"sz", "--binary", "big.bin"}, host, pty.Slave, pty.Slave);
  const pid_t rz = Spawn({"rz", "--binary", "--overwrite"}, downloads, pty.Master, pty.Master);
  // Until the file is whole and sz has ended: a pseudo-terminal's reset as sz exits can flush its
  // closing "OO", for which rz would then wait 30 s.
  std::error_code error;
  // waitpid gives 0 while sz runs, then its pid once, then -1, so after the reaping only the size
  // decides. A file not yet created gives an error value, which also differs from 10 MiB.
  while (::waitpid(sz, nullptr, WNOHANG) == 0 || fs::file_size(downloads / "big.bin", error) != (10u << 20))
    std::this_thread::sleep_for(milliseconds(1));
  const double seconds = duration<double>(steady_clock::now() - start).count();
  ::kill(rz, SIGKILL);
  ::waitpid(rz, nullptr, 0);
  return seconds;
}

double EngineWhole = 0;  // the last engine run: until the file was whole and sz had ended

double Engine(const fs::path& host, const fs::path& downloads) {
  TPty pty;
  ::fcntl(pty.Master, F_SETFL, ::fcntl(pty.Master, F_GETFL) | O_NONBLOCK);
  TLineTransfers transfers({downloads, true, true});
  const auto start = steady_clock::now();
  const pid_t sz = Spawn({"sz", "--binary", "big.bin"}, host, pty.Slave, pty.Slave);
  std::optional<TTransferOutcome> outcome;
  EngineWhole = 0;
  std::error_code error;
  while (!outcome) {
    if (EngineWhole == 0 && ::waitpid(sz, nullptr, WNOHANG) == sz &&
        fs::file_size(downloads / "big.bin", error) == (10u << 20))
      EngineWhole = duration<double>(steady_clock::now() - start).count();
    ILineTransfer* t = transfers.Current();
    std::vector<pollfd> fds{{pty.Master, 0, 0}};
    // With no transfer yet the line is still read, since its bytes are what start one. When a
    // transfer doesn't take the line, they wait in the pseudo-terminal.
    if (!t || t->TakesLine()) fds[0].events |= POLLIN;
    // Asked for only when output is waiting; a writable master would otherwise end every poll at
    // once.
    if (t && !t->ToLine().empty()) fds[0].events |= POLLOUT;
    if (t)
      for (const pollfd& w : t->Watches()) fds.push_back(w);
    ::poll(fds.data(), fds.size(), static_cast<int>(PumpInterval.count()));
    char buffer[65536];
    // This tests what was asked for, not revents, so a read may find nothing; the non-blocking
    // master then returns -1 and the pass goes on.
    if (fds[0].events & POLLIN) {
      const ssize_t n = ::read(pty.Master, buffer, sizeof buffer);
      if (n > 0) transfers.FromLine(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    // Fetched again because FromLine may have changed which transfer is current since the poll was
    // set up.
    if ((t = transfers.Current())) {
      t->Pump();
      const std::string_view out = t->ToLine();
      if (!out.empty()) {
        const ssize_t n = ::write(pty.Master, out.data(), out.size());
        // A write may take only part of the output, so the transfer is told just the count
        // accepted.
        if (n > 0) t->Sent(static_cast<std::size_t>(n));
      }
      if (t->Ended()) outcome = transfers.Finish();
    }
  }
  const double seconds = duration<double>(steady_clock::now() - start).count();
  ::waitpid(sz, nullptr, 0);
  if (outcome->State != TTransferState::Done)
    std::fprintf(stderr, "engine transfer failed: %s\n", outcome->Reason.c_str());
  return seconds;
}

// Sorts its own copy, which must not be empty. Three values give index 1; an even count gives the
// upper middle one.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const fs::path root = fs::temp_directory_path() / ("tavlin-bench-transfer-" + std::to_string(::getpid()));
  fs::create_directories(root / "host");
  fs::create_directories(root / "direct");
  fs::create_directories(root / "engine");
  {
    std::mt19937 random(10);
    std::string bytes(10 << 20, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    // The temporary stream closes at the end of this statement, so the file is fully written
    // before any sz opens it.
    std::ofstream(root / "host" / "big.bin", std::ios::binary) << bytes;
  }
  std::vector<double> direct, engine, whole;
  for (int i = 0; i < 3; ++i) {
    // A 10 MiB file left by the previous run would pass the size checks before the new transfer
    // had finished.
    fs::remove(root / "engine" / "big.bin");
    fs::remove(root / "direct" / "big.bin");
    engine.push_back(Engine(root / "host", root / "engine"));
    // Must be read before the next Engine call resets it.
    whole.push_back(EngineWhole);
    direct.push_back(Direct(root / "host", root / "direct"));
  }
  const bool same = fs::file_size(root / "engine" / "big.bin") == (10u << 20) &&
                    fs::file_size(root / "direct" / "big.bin") == (10u << 20);
  const double d = Median(direct), e = Median(engine), w = Median(whole);
  // 10.485760 is 10 MiB in millions of bytes, so 0.5 s prints as 21.0 MB/s. The ratio uses w, not
  // e, because Direct also stops at a whole file and an ended sz.
  std::printf(
      "10 MiB by ZMODEM over a pty (median of 3): sz to rz directly %.3f s (%.1f MB/s); through the "
      "engine, file whole and sz ended %.3f s (%.1f MB/s), ratio %.2f (aim: at most 1.5); "
      "to the engine's outcome %.3f s (its wait for a flushed \"OO\" included)%s\n",
      d, 10.485760 / d, w, 10.485760 / w, w / d, e, same ? "" : "; a file arrived short");
  fs::remove_all(root);
  return same ? 0 : 1;
}

// tavlin-hostsim: a simulated Hayes modem with an HZ host behind it, on a pseudo-terminal. It prints
// the terminal device to use on its first line of output, then serves it until SIGTERM or SIGINT.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/lines/hayes_modem.h"
#include "tools/hostsim/host_call.h"
#include "tools/hostsim/host_session.h"
#include "tools/hostsim/output_queue.h"

namespace tavlin::hostsim {
namespace {

constexpr const char* Usage =
    "Usage: tavlin-hostsim [OPTION]...\n"
    "A Hayes modem with an HZ (RFC 1843) host behind it, on a pseudo-terminal. The first line of\n"
    "output is the device to open, e.g.  tavlin --device COM1=$(head -1 < out)\n"
    "\n"
    "Modem: a Hayes modem in command mode, echo on. Several commands go on one line, as in\n"
    "AT&F&C1&D2 S0=0 E1 V1 Q0 X4 M0 L0 (each answered by one OK, or ERROR at the first one not\n"
    "understood): E echo, V verbose or numeric results, Q quiet, X M L &C &D &K &W accepted,\n"
    "Sn=v and Sn? the S-registers, I identification, &V the active profile, Z, Z1, &F and &F1\n"
    "the factory profile, H (H0) hang up, H1 off-hook (OK when there is no call). A line that\n"
    "does not begin with AT is ignored. A/ repeats the last line. ATDT or ATDP with a number\n"
    "answers CONNECT 2400 after a short pause and starts the host session, where every byte goes\n"
    "to the host, a typed ATH too; a number ending in ; answers OK and stays in command mode.\n"
    "+++ between two guard times of silence answers OK and holds the call in command mode (the\n"
    "pluses and the commands typed then never reach the host): ATO goes back to it, ATH ends it.\n"
    "A host that hangs up gives NO CARRIER.\n"
    "A pseudo-terminal has no DTR line: the terminal's Hang Up, which drops DTR for a second, is\n"
    "not seen here (use +++ and ATH, or bye).\n"
    "Host session: a greeting screen in HZ with a menu; typed bytes are echoed; a line 1 to 4\n"
    "answers with a text, m shows the menu again, ansi draws a coloured page for an ANSI terminal\n"
    "(80 x 24: colours, cursor addressing, a box), file sends the --send-file file, flood [N] sends\n"
    "N random bytes (default --flood, else 10000), bye says goodbye and hangs up.\n"
    "\n"
    "Options:\n"
    "  --no-modem                 start in the host session, with no modem in front of it\n"
    "  --speed BYTES_PER_SECOND   pace both directions like a slow line: what is sent and what is\n"
    "                             read (default: as fast as the pseudo-terminal goes)\n"
    "  --record FILE              write every byte received to FILE as it arrives\n"
    "  --send-file FILE           send FILE's bytes after the greeting, and on the choice 'file'\n"
    "  --flood BYTES              send BYTES random bytes after the greeting\n"
    "  --seed N                   seed of the random bytes (default 1843)\n"
    "  --dial-delay-ms MS         pause between a dial and CONNECT (default 300)\n"
    "  --guard-ms MS              guard time around +++ (default 1000)\n"
    "  --help                     show this text\n";

// Written by the handler and tested once per pass of the main loop; sig_atomic_t makes the store
// whole even in a signal handler.
volatile sig_atomic_t StopRequested = 0;
// The main loop polls the read end. A signal landing between the StopRequested test and poll would
// otherwise go unnoticed until something else woke the loop.
int WakePipe[2] = {-1, -1};

void OnSignal(int) {
  StopRequested = 1;
  // write may change errno, and the code that was interrupted may be about to read it.
  int saved = errno;
  (void)!::write(WakePipe[1], "x", 1);
  errno = saved;
}

// The whole text must be a number in range: "10x" stops at the x and is refused, as are "-1" and a
// value too large for 64 bits.
bool ParseNumber(std::string_view text, uint64_t& value) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

struct TOptions {
  TModemOptions Modem;
  std::chrono::milliseconds DialDelay{300};  // from the dial command to CONNECT
  THostOptions Host;
  // 0 means no pacing, which is why --speed refuses 0.
  uint64_t Speed = 0;
  std::string Record;
  uint32_t Seed = 1843;
};

int BadUsage(const std::string& message) {
  std::fprintf(stderr, "tavlin-hostsim: %s\nTry 'tavlin-hostsim --help'.\n", message.c_str());
  return 2;
}

// Goes on after a short write with the bytes that remain, and retries when a signal interrupts.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads the options, sets up the pseudo-terminal and the signals, then serves until a signal
// comes. Returns 0 after that or after --help, 1 when the terminal or the pipe cannot be set up,
// and 2 for a bad option or a record file that does not open.
int Run(int argc, char** argv) {
  TOptions opt;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Takes the next argument and moves i past it, so that the option loop does not read the value
    // as an option; false when the option came last.
    auto value = [&](std::string_view& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string_view v;
    uint64_t n = 0;
    if (arg == "--help") {
      std::fputs(Usage, stdout);
      return 0;
    } else if (arg == "--no-modem") {
      opt.Modem.NoModem = true;
    } else if (arg == "--speed") {
      if (!value(v) || !ParseNumber(v, opt.Speed) || opt.Speed == 0)
        return BadUsage("--speed needs a number of bytes per second above 0");
    } else if (arg == "--record") {
      if (!value(v) || v.empty()) return BadUsage("--record needs a file");
      opt.Record = v;
    } else if (arg == "--send-file") {
      if (!value(v) || v.empty()) return BadUsage("--send-file needs a file");
      opt.Host.SendFile = v;
      if (::access(opt.Host.SendFile.c_str(), R_OK) != 0) return BadUsage("cannot read " + opt.Host.SendFile);
    } else if (arg == "--flood") {
      if (!value(v) || !ParseNumber(v, opt.Host.FloodBytes))
        return BadUsage("--flood needs a number of bytes");
    } else if (arg == "--seed") {
      if (!value(v) || !ParseNumber(v, n)) return BadUsage("--seed needs a number");
      opt.Seed = static_cast<uint32_t>(n);
    } else if (arg == "--dial-delay-ms") {
      if (!value(v) || !ParseNumber(v, n)) return BadUsage("--dial-delay-ms needs a number");
      opt.DialDelay = std::chrono::milliseconds(n);
    } else if (arg == "--guard-ms") {
      if (!value(v) || !ParseNumber(v, n)) return BadUsage("--guard-ms needs a number");
      opt.Modem.Guard = std::chrono::milliseconds(n);
    } else {
      return BadUsage("unknown option " + std::string(arg));
    }
  }

  int record = -1;
  if (!opt.Record.empty()) {
    // Opened before the terminal is made, so a bad path ends the program before any device name is
    // printed. Each run starts the file empty.
    record = ::open(opt.Record.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (record < 0) return BadUsage("cannot write " + opt.Record + ": " + std::strerror(errno));
  }

  // Non-blocking, so a full or empty terminal cannot stall the loop; O_NOCTTY keeps it from
  // becoming our controlling terminal.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    std::fprintf(stderr, "tavlin-hostsim: no pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }
  // Copied at once, because ptsname returns a static buffer that a later call may overwrite.
  const std::string slavePath = ::ptsname(master);
  // Holding the slave open ourselves keeps the pair alive between the terminal's opens (the master
  // would otherwise report a hang-up and spin), and lets us set raw mode before anyone connects, so
  // that nothing we send is echoed back or altered by the line discipline.
  int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  if (slave < 0 || ::tcgetattr(slave, &raw) != 0) {
    std::fprintf(stderr, "tavlin-hostsim: cannot open %s: %s\n", slavePath.c_str(), std::strerror(errno));
    return 1;
  }
  ::cfmakeraw(&raw);
  // CLOCAL ignores the modem control lines and CREAD enables receiving.
  raw.c_cflag |= CLOCAL | CREAD;
  ::cfsetspeed(&raw, B2400);
  ::tcsetattr(slave, TCSANOW, &raw);

  // The pipe must exist before the handlers are installed, since OnSignal writes to it.
  if (::pipe2(WakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  ::sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  ::signal(SIGPIPE, SIG_IGN);

  // Printed only once raw mode and the handlers are in place, as a reader may open the device as
  // soon as it sees the name.
  std::printf("%s\n", slavePath.c_str());
  // Into a file or pipe stdout is fully buffered, and the name would stay in the buffer while the
  // loop runs.
  std::fflush(stdout);

  // Each object refers to ones declared above it, so this order also destroys them safely, the
  // users before the queue.
  TOutputQueue out(opt.Seed);
  THostSession host(out, opt.Host);
  THostCall call(host, opt.DialDelay);
  THayesModem modem([&out](std::string_view text) { out.Text(text); }, call, opt.Modem);
  modem.Start(TClock::now());

  // Pacing: for each direction a budget of bytes that grows at --speed and holds at most a twentieth
  // of a second. A slow line is slow both ways: what the terminal sends waits in the pseudo-terminal.
  double budget = 0;
  double readBudget = 0;
  // At 240 bytes a second this is 12. At 10 it would be 0.5, and a budget capped below 1 would
  // never allow a byte, hence the floor of 1.
  const double burst = opt.Speed ? std::max(1.0, static_cast<double>(opt.Speed) / 20) : 0;
  auto lastRefill = TClock::now();

  while (!StopRequested) {
    auto now = TClock::now();
    if (opt.Speed) {
      const double grown =
          std::chrono::duration<double>(now - lastRefill).count() * static_cast<double>(opt.Speed);
      // Fractions are kept between passes, so slow speeds lose nothing to rounding; the cap stops
      // an idle line from saving up a long burst.
      budget = std::min(burst, budget + grown);
      readBudget = std::min(burst, readBudget + grown);
      lastRefill = now;
    }
    const bool mayRead = !opt.Speed || readBudget >= 1;
    const bool pending = !out.Empty();
    const bool mayWrite = pending && (!opt.Speed || budget >= 1);

    // -1 waits without limit; everything due below can only shorten it.
    int timeout = -1;
    if (auto due = modem.Deadline()) {
      // Rounded up, since rounding down would wake the loop just before the moment and make it
      // spin with a timeout of 0.
      auto ms = std::chrono::ceil<std::chrono::milliseconds>(*due - now).count();
      // A moment already past gives 0. The upper limit keeps the value within an int, and a longer
      // wait is simply worked out again on the next pass.
      timeout = static_cast<int>(std::clamp<long long>(ms, 0, 60000));
    }
    // Until a budget has grown back to a byte.
    auto waitFor = [&](double b) {
      // With 0.4 of a byte at 240 a second, 0.6 is lacking: 2.5 ms, rounded up to 3. Called only
      // when a budget is short, which implies that Speed is not 0.
      int wait = static_cast<int>(std::ceil((1 - b) * 1000.0 / static_cast<double>(opt.Speed)));
      wait = std::max(wait, 1);
      timeout = timeout < 0 ? wait : std::min(timeout, wait);
    };
    if (pending && !mayWrite) waitFor(budget);
    if (!mayRead) waitFor(readBudget);

    // Each event is asked for only when it can be acted on. A terminal that is ready while we have
    // nothing to send, or no budget, would make poll return at once, over and over.
    pollfd fds[2] = {{master, static_cast<short>((mayRead ? POLLIN : 0) | (mayWrite ? POLLOUT : 0)), 0},
                     {WakePipe[0], POLLIN, 0}};
    // After an interruption revents are still 0, so the read is skipped and the loop comes round
    // to test StopRequested.
    if (::poll(fds, 2, timeout) < 0 && errno != EINTR) break;
    // Taken again because poll may have slept, and the modem must get the time the bytes came.
    now = TClock::now();

    if (mayRead && (fds[0].revents & POLLIN)) {
      char buf[4096];
      // The cast drops the fraction, so 12.7 reads up to 12 bytes; mayRead has made sure of at
      // least 1.
      const std::size_t want =
          opt.Speed ? std::min(sizeof buf, static_cast<std::size_t>(readBudget)) : sizeof buf;
      ssize_t n = ::read(master, buf, want);
      if (n > 0) {
        if (opt.Speed) readBudget -= static_cast<double>(n);
        if (record >= 0) WriteAll(record, std::string_view(buf, static_cast<std::size_t>(n)));
        modem.Receive(std::string_view(buf, static_cast<std::size_t>(n)), now);
      } else if (n < 0 && errno == EIO) {
        ::usleep(50000);  // should not happen while we hold the slave; never spin on it
      }
    }
    // Runs on every pass, whatever woke poll, and after the input so that bytes just read are
    // taken into account first.
    modem.Tick(now);

    // Tested afresh instead of using mayWrite, because Receive and Tick may have queued output
    // since; it can then leave in this same pass.
    if (!out.Empty() && (!opt.Speed || budget >= 1)) {
      std::string_view front = out.Front();
      std::size_t allowed =
          opt.Speed ? std::min(front.size(), static_cast<std::size_t>(budget)) : front.size();
      ssize_t n = ::write(master, front.data(), allowed);
      if (n > 0) {
        // Only what was really written leaves the queue. After a short or refused write the rest
        // stays in front for a later pass.
        out.Consume(static_cast<std::size_t>(n));
        if (opt.Speed) budget -= static_cast<double>(n);
      }
    }
  }

  ::close(slave);
  ::close(master);
  if (record >= 0) ::close(record);
  return 0;
}

}  // namespace
}  // namespace tavlin::hostsim

int main(int argc, char** argv) { return tavlin::hostsim::Run(argc, argv); }

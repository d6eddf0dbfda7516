/*
 * Runs a thread that polls both pseudo-terminals and carries bytes between them, adding each chunk
 * to a kept copy before forwarding it. Start opens the host's side and the wake pipe before
 * launching the thread; Stop writes to that pipe, joins, and only then closes the descriptors, so
 * the loop never polls a closed one. The copies are shared with readers under Lock and the speed
 * is atomic, while the two pending queues belong to the thread alone.
 */
#include "tests/support/line_tap.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace tavlin::testing {

namespace {

bool MakeRaw(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) return false;
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

// The reset to -1 makes a second call harmless, which matters because the destructor runs Stop
// again.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

bool TLineTap::Start(const std::string& hostDevice) {
  if (!Terminal.Ok()) {
    Failure = "no pseudo-terminal for the terminal's side";
    return false;
  }
  // Non-blocking, so a host that stops reading cannot hold up the relay and with it the other
  // direction.
  Host = ::open(hostDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (Host < 0 || !MakeRaw(Host)) {
    Failure = "cannot open the host's device " + hostDevice + ": " + std::strerror(errno);
    return false;
  }
  if (::pipe2(Wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    Failure = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  Worker = std::thread([this] { Relay(); });
  return true;
}

// The byte is needed because poll may be sleeping with no timeout. Bytes still queued for either
// side are dropped once the thread sees it. Also cleans up after a Start that failed halfway.
void TLineTap::Stop() {
  if (Worker.joinable()) {
    (void)!::write(Wake[1], "x", 1);
    Worker.join();
  }
  Terminal.Hangup();
  CloseFd(Host);
  CloseFd(Wake[0]);
  CloseFd(Wake[1]);
}

unsigned TLineTap::TerminalBaud() const {
  const termios t = Terminal.Settings();
  switch (::cfgetospeed(&t)) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return 0;
  }
}

std::string TLineTap::TerminalFraming() const {
  if (!Terminal.Ok()) return "?";
  const termios t = Terminal.Settings();
  std::string out;
  switch (t.c_cflag & CSIZE) {
    case CS5: out = "5"; break;
    case CS6: out = "6"; break;
    case CS7: out = "7"; break;
    default: out = "8"; break;
  }
  // PARODD counts only while PARENB is set. CS7 with PARENB and CSTOPB but no PARODD gives "7E2".
  out += !(t.c_cflag & PARENB) ? "N" : (t.c_cflag & PARODD) ? "O" : "E";
  out += (t.c_cflag & CSTOPB) ? "2" : "1";
  return out;
}

std::string TLineTap::FromHost() const {
  std::lock_guard<std::mutex> g(Lock);
  return FromHostBytes;
}

std::string TLineTap::ToHost() const {
  std::lock_guard<std::mutex> g(Lock);
  return ToHostBytes;
}

size_t TLineTap::FromHostSize() const {
  std::lock_guard<std::mutex> g(Lock);
  return FromHostBytes.size();
}

void TLineTap::Relay() {
  const int master = Terminal.MasterFd();
  // What is read from one side waits here until the other side takes it: nothing is dropped.
  std::string toHost, toTerminal;
  char buf[16384];
  // Pacing: a budget of bytes that grows at the speed and holds at most a tenth of a second's worth.
  double budget = 0;
  auto refilled = std::chrono::steady_clock::now();
  for (;;) {
    const size_t speed = SpeedToHost;
    size_t allowed = sizeof buf;
    int timeout = -1;
    if (speed) {
      const auto now = std::chrono::steady_clock::now();
      // At 960 bytes a second, 50 ms adds 48 bytes and the cap is 96, so a long idle spell cannot
      // earn a large burst.
      budget = std::min(
          static_cast<double>(speed) / 10,
          budget + std::chrono::duration<double>(now - refilled).count() * static_cast<double>(speed));
      refilled = now;
      allowed = std::min(allowed, static_cast<size_t>(budget));
      // Sleeps until one whole byte is earned: at speed 100 with budget 0.25, 0.75 * 1000 / 100 =
      // 7.5, cut to 7, plus 1 gives 8 ms.
      if (allowed == 0)
        timeout = std::max(1, static_cast<int>((1 - budget) * 1000 / static_cast<double>(speed)) + 1);
    }
    // With no budget the master is not polled for input, since waiting bytes would wake poll at
    // once and spin. They stay in the kernel, which is what makes the terminal's writes wait.
    const bool takeFromTerminal = allowed > 0;
    pollfd fds[3] = {
        {master, static_cast<short>((takeFromTerminal ? POLLIN : 0) | (toTerminal.empty() ? 0 : POLLOUT)), 0},
        {Host, static_cast<short>(POLLIN | (toHost.empty() ? 0 : POLLOUT)), 0},
        {Wake[0], POLLIN, 0}};
    if (::poll(fds, 3, timeout) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[2].revents) return;
    if (takeFromTerminal && (fds[0].revents & POLLIN)) {
      const ssize_t n = ::read(master, buf, allowed);
      if (speed && n > 0) budget -= static_cast<double>(n);
      if (n > 0) {
        toHost.append(buf, static_cast<size_t>(n));
        std::lock_guard<std::mutex> g(Lock);
        ToHostBytes.append(buf, static_cast<size_t>(n));
      }
    }
    if (fds[1].revents & POLLIN) {
      const ssize_t n = ::read(Host, buf, sizeof buf);
      if (n > 0) {
        toTerminal.append(buf, static_cast<size_t>(n));
        std::lock_guard<std::mutex> g(Lock);
        FromHostBytes.append(buf, static_cast<size_t>(n));
      }
    }
    // Tried without looking at POLLOUT: a full side returns -1 and the queue stays; a partial
    // write removes only the part taken.
    if (!toHost.empty()) {
      const ssize_t n = ::write(Host, toHost.data(), toHost.size());
      if (n > 0) toHost.erase(0, static_cast<size_t>(n));
    }
    if (!toTerminal.empty()) {
      const ssize_t n = ::write(master, toTerminal.data(), toTerminal.size());
      if (n > 0) toTerminal.erase(0, static_cast<size_t>(n));
    }
    // Both sides are held open by someone at all times; a hang-up here would only spin.
    if ((fds[0].revents | fds[1].revents) & (POLLHUP | POLLERR | POLLNVAL)) ::usleep(20000);
  }
}

}  // namespace tavlin::testing

/*
 * Makes a raw pseudo-terminal pair and plays the master side for a program on the slave, writing
 * to it and gathering its output in Got. WaitFor does the reading for Drain and WaitAllRead, and
 * WriteAll reads too while it waits for room, so output is kept in order whichever runs. The slave
 * is held open here as well, so that settings and unread bytes can be asked for. TFloodWriter
 * writes repeated data from a thread of its own.
 */
#include "tests/support/pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "tests/support/processes.h"

namespace tavlin::testing {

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
  for (int fd : {master, slave}) {
    ::tcgetattr(fd, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(fd, TCSANOW, &t);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  // Set only after all of it worked, so a failure above leaves no half-made pair behind.
  Master = master;
  Slave = slave;
  Name = name;
}

TPty::~TPty() { Hangup(); }

termios TPty::Settings() const {
  // Without a pair the settings are all zero, which TLineTap::TerminalBaud reports as 0.
  termios t{};
  if (Slave >= 0) ::tcgetattr(Slave, &t);
  return t;
}

void TPty::Hangup() {
  if (Slave >= 0) ::close(Slave);
  if (Master >= 0) ::close(Master);
  Slave = Master = -1;
}

std::size_t TPty::NotYetRead() const {
  // Asked of the slave, this counts what was written to the master and not yet read by the
  // program.
  int waiting = 0;
  if (Slave < 0 || ::ioctl(Slave, FIONREAD, &waiting) != 0) return 0;
  return static_cast<std::size_t>(waiting);
}

bool TPty::WaitAllRead(milliseconds timeout) {
  const auto until = TClock::now() + timeout;
  // Five empty looks in a row, with 20 ms of draining after each, make about 100 ms of quiet; one
  // waiting byte starts the count again.
  for (int quiet = 0; quiet < 5;) {
    if (TClock::now() >= until) return false;
    quiet = NotYetRead() == 0 ? quiet + 1 : 0;
    Drain(milliseconds(20));  // and keep what the terminal sends meanwhile
  }
  return true;
}

bool TPty::WaitFor(std::string_view marker, milliseconds timeout) {
  const auto until = TClock::now() + timeout;
  for (;;) {
    // Searches all that was gathered, so a marker split between reads is found, and one that came
    // before the call counts at once.
    if (Got.find(marker) != std::string::npos) return true;
    const auto left = std::chrono::duration_cast<milliseconds>(until - TClock::now()).count();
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
  // A marker not expected to come makes WaitFor read for the whole time.
  WaitFor(std::string_view("\xff\xfe\xfd never sent", 8), time);
  return Got.substr(before);
}

// On false, part of the bytes may already have been written.
bool TPty::WriteAll(std::string_view bytes, milliseconds timeout) {
  const auto until = TClock::now() + timeout;
  while (!bytes.empty()) {
    if (Master < 0 || TClock::now() >= until) return false;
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

// The data moves into the thread, but fd is only borrowed and must stay open until the destructor
// has joined.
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
              // Waits at most 50 ms for room, so Stop is noticed soon.
              pollfd p{fd, POLLOUT, 0};
              ::poll(&p, 1, 50);
            }
          }
        }
        Done = true;
      }) {}

TFloodWriter::~TFloodWriter() {
  // Set before the join, which would otherwise last until the whole flood is written.
  Stop = true;
  Thread.join();
}

}  // namespace tavlin::testing

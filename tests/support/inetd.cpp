/*
 * Accepts loopback connections on a background thread and forks a program for each, with the
 * socket as its standard streams. The constructor starts the thread only once the listener and the
 * stop pipe both exist. The destructor wakes the thread through that pipe and joins it before
 * touching Children, which therefore needs no lock.
 */
#include "tests/support/inetd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavlin::testing {

TInetd::TInetd(std::vector<std::string> argv) : Argv(std::move(argv)) {
  Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  if (Listener < 0 || ::bind(Listener, reinterpret_cast<sockaddr*>(&a), size) != 0 ||
      ::listen(Listener, 8) != 0 || ::getsockname(Listener, reinterpret_cast<sockaddr*>(&a), &size) != 0 ||
      ::pipe2(StopPipe, O_CLOEXEC) != 0)
    return;
  // Port 0 was bound, so getsockname supplies the number the kernel picked.
  ListenPort = ntohs(a.sin_port);
  Thread = std::thread([this] { Serve(); });
}

TInetd::~TInetd() {
  if (Thread.joinable()) {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(StopPipe[1], &b, 1);
    Thread.join();
  }
  // Children are reaped only here, so a finished one still holds its pid and the kill cannot reach
  // an unrelated process.
  for (pid_t child : Children) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  for (int fd : {Listener, StopPipe[0], StopPipe[1]})
    if (fd >= 0) ::close(fd);
}

void TInetd::Serve() {
  // Built before any fork, so the child allocates nothing between fork and exec.
  std::vector<char*> argv;
  for (auto& s : Argv) argv.push_back(s.data());
  argv.push_back(nullptr);
  while (true) {
    pollfd p[2] = {{Listener, POLLIN, 0}, {StopPipe[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0 || p[1].revents) return;
    const int connection = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(connection, 0);
      ::dup2(connection, 1);
      ::dup2(connection, 2);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(connection);
    if (child > 0) Children.push_back(child);
  }
}

}  // namespace tavlin::testing

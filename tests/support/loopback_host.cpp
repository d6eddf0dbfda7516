/*
 * Plays a TCP server step by step on the caller's thread: the constructor binds and listens,
 * Accept fills Peer, and the other calls read or write that connection. Waits for a connection or
 * for input go through poll with a limit, so a silent client gives a failed result instead of a
 * hang.
 */
#include "tests/support/loopback_host.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>

namespace tavlin::testing {

using std::chrono::steady_clock;

TLoopbackHost::TLoopbackHost(int backlog) {
  Listener.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  // The port is left 0 for the kernel to fill in, and getsockname reads it back; after a failure
  // ListenPort stays 0.
  if (!Listener.Valid() || ::bind(Listener.Get(), reinterpret_cast<sockaddr*>(&a), size) != 0 ||
      ::listen(Listener.Get(), backlog) != 0 ||
      ::getsockname(Listener.Get(), reinterpret_cast<sockaddr*>(&a), &size) != 0)
    return;
  ListenPort = ntohs(a.sin_port);
}

bool TLoopbackHost::Accept() {
  pollfd p{Listener.Get(), POLLIN, 0};
  if (::poll(&p, 1, 5000) != 1) return false;
  Peer.Reset(::accept4(Listener.Get(), nullptr, nullptr, SOCK_CLOEXEC));
  return Peer.Valid();
}

bool TLoopbackHost::Send(const std::string& bytes) const {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // May take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a vanished client into
    // an error return where SIGPIPE would end the test.
    const ssize_t n = ::send(Peer.Get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string TLoopbackHost::ReadUntil(const std::string& want) const {
  std::string got;
  const auto end = steady_clock::now() + std::chrono::seconds(5);
  // Searches everything received, so a want split over two reads is found; the result may run past
  // it, or lack it after a timeout.
  while (got.find(want) == std::string::npos && steady_clock::now() < end) {
    pollfd p{Peer.Get(), POLLIN, 0};
    if (::poll(&p, 1, 20) != 1) continue;
    char buffer[4096];
    const ssize_t n = ::recv(Peer.Get(), buffer, sizeof buffer, 0);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

std::string TLoopbackHost::Drain() const {
  std::string got;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(Peer.Get(), buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
    got.append(buffer, static_cast<std::size_t>(n));
  return got;
}

bool TLoopbackHost::SawTheEnd() const {
  const auto end = steady_clock::now() + std::chrono::seconds(5);
  while (steady_clock::now() < end) {
    pollfd p{Peer.Get(), POLLIN, 0};
    if (::poll(&p, 1, 20) != 1) continue;
    char buffer[512];
    const ssize_t n = ::recv(Peer.Get(), buffer, sizeof buffer, 0);
    // Zero is an orderly close; an error such as a reset counts as false.
    if (n <= 0) return n == 0;
  }
  return false;
}

}  // namespace tavlin::testing

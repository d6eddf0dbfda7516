// Connecting to hosts on this machine: each way an attempt can end, and a cancel that never waits.
#include "platform/posix/tcp_connect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace tavlin {
namespace {

using namespace std::chrono_literals;

// A listening socket on a loopback address, on a port the kernel chose.
struct TListener {
  TUniqueFd Fd;
  uint16_t Port = 0;

  TListener(int family, int backlog = 4) {
    Fd.Reset(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!Fd.Valid()) return;
    sockaddr_storage a{};
    socklen_t size;
    if (family == AF_INET6) {
      auto* a6 = reinterpret_cast<sockaddr_in6*>(&a);
      a6->sin6_family = AF_INET6;
      a6->sin6_addr = in6addr_loopback;
      size = sizeof *a6;
    } else {
      auto* a4 = reinterpret_cast<sockaddr_in*>(&a);
      a4->sin_family = AF_INET;
      a4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      size = sizeof *a4;
    }
    if (::bind(Fd.Get(), reinterpret_cast<sockaddr*>(&a), size) != 0 || ::listen(Fd.Get(), backlog) != 0) {
      Fd.Reset();
      return;
    }
    ::getsockname(Fd.Get(), reinterpret_cast<sockaddr*>(&a), &size);
    Port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&a)->sin6_port
                                    : reinterpret_cast<sockaddr_in*>(&a)->sin_port);
  }
};

// Waits on the attempt's descriptor as the event loop would.
TConnectState Await(TTcpConnect& attempt) {
  pollfd p{attempt.WakeDescriptor(), POLLIN, 0};
  if (::poll(&p, 1, 20000) != 1) return TConnectState::Connecting;
  return attempt.State();
}

TEST(TcpConnect, ReachesAListenerByAddressAndName) {
  struct TCase {
    int Family;
    const char* Host;
  } cases[] = {{AF_INET, "127.0.0.1"}, {AF_INET, "localhost"}, {AF_INET6, "::1"}};
  for (const auto& c : cases) {
    TListener listener(c.Family);
    if (!listener.Fd.Valid()) {
      ADD_FAILURE() << "no loopback listener for " << c.Host;
      continue;
    }
    TTcpConnect attempt(c.Host, listener.Port, 5s);
    ASSERT_EQ(Await(attempt), TConnectState::Connected) << c.Host << ": " << attempt.Detail();
    TUniqueFd socket = attempt.TakeSocket();
    ASSERT_TRUE(socket.Valid());
    EXPECT_FALSE(attempt.TakeSocket().Valid()) << "the socket is handed over once";
    TUniqueFd peer(::accept(listener.Fd.Get(), nullptr, nullptr));
    ASSERT_EQ(::write(socket.Get(), "ATZ", 3), 3);
    char got[3];
    ASSERT_EQ(::read(peer.Get(), got, 3), 3);
    EXPECT_EQ(std::string(got, 3), "ATZ") << c.Host;
  }
}

TEST(TcpConnect, RefusedAndUnknownHosts) {
  uint16_t closedPort;
  {
    TListener gone(AF_INET);
    closedPort = gone.Port;
  }
  TTcpConnect refused("127.0.0.1", closedPort, 5s);
  EXPECT_EQ(Await(refused), TConnectState::Refused);
  EXPECT_STREQ(ConnectStateText(refused.State()), "refused");
  TTcpConnect unknown("nosuchhost.invalid", 23, 5s);
  EXPECT_EQ(Await(unknown), TConnectState::NameNotFound);
  EXPECT_FALSE(unknown.Detail().empty());
}

// A listener whose accept queue is full drops new connections' first packets, so they hang: the
// attempt ends when its time is up, or at once when cancelled.
TEST(TcpConnect, TimesOutOrIsCancelledWhileTheHostIsSilent) {
  TListener full(AF_INET, 0);
  ASSERT_TRUE(full.Fd.Valid());
  std::vector<TUniqueFd> fillers;
  for (int i = 0; i < 3; ++i) {
    TTcpConnect filler("127.0.0.1", full.Port, 200ms);
    if (Await(filler) == TConnectState::Connected) fillers.push_back(filler.TakeSocket());
  }
  ASSERT_FALSE(fillers.empty());

  TTcpConnect slow("127.0.0.1", full.Port, 300ms);
  EXPECT_EQ(Await(slow), TConnectState::TimedOut);

  TTcpConnect cancelled("127.0.0.1", full.Port, 60s);
  cancelled.Cancel();
  EXPECT_EQ(Await(cancelled), TConnectState::Cancelled);
  EXPECT_FALSE(cancelled.TakeSocket().Valid());
}

}  // namespace
}  // namespace tavlin

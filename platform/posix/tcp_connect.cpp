/*
 * Connects on a detached thread while the owner watches a pipe. The constructor starts Attempt,
 * and from then on the two sides meet only in TShared. The state leaves Connecting once, under
 * Lock: either End sets the worker's outcome or Cancel sets Cancelled, and whichever comes second
 * changes nothing. One pipe tells the owner that the attempt is over, the other tells the worker
 * to give up, also in the middle of a poll.
 */
#include "platform/posix/tcp_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace tavlin {

struct TTcpConnect::TShared {
  std::mutex Lock;
  TConnectState State = TConnectState::Connecting;
  std::string Detail;
  TUniqueFd Socket;
  // The worker writes Wake when it ends; the owner writes Cancel to stop it.
  TUniqueFd WakeRead, WakeWrite, CancelRead, CancelWrite;

  // The byte Cancel writes is not read by anyone here, so the pipe stays readable and a later
  // check sees the cancel too.
  bool Cancelled() const {
    pollfd p{CancelRead.Get(), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }
  void End(TConnectState state, std::string detail, TUniqueFd socket = {}) {
    {
      std::lock_guard guard(Lock);
      if (State != TConnectState::Connecting) return;  // cancelled meanwhile
      State = state;
      Detail = std::move(detail);
      Socket = std::move(socket);
    }
    // Written after the state is set, so an owner woken by it finds the outcome and not
    // Connecting.
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(WakeWrite.Get(), &b, 1);
  }
};

namespace {

bool MakePipe(TUniqueFd& read, TUniqueFd& write) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  read.Reset(fds[0]);
  write.Reset(fds[1]);
  return true;
}

TConnectState StateOfError(int error) {
  switch (error) {
    case ECONNREFUSED: return TConnectState::Refused;
    case ETIMEDOUT: return TConnectState::TimedOut;
    case ENETUNREACH:
    case EHOSTUNREACH: return TConnectState::Unreachable;
    default: return TConnectState::Failed;
  }
}

void Attempt(const std::shared_ptr<TTcpConnect::TShared>& shared, const std::string& host, uint16_t port,
             std::chrono::milliseconds timeout) {
  // One deadline for all addresses: with 10000 ms, if the name and a first refusal take 3000, the
  // next address has 7000 left. getaddrinfo itself is not cut short by it.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (rc != 0) {
    const bool unknown = rc == EAI_NONAME || rc == EAI_AGAIN || rc == EAI_FAIL
#ifdef EAI_NODATA
                         || rc == EAI_NODATA
#endif
        ;
    shared->End(unknown ? TConnectState::NameNotFound : TConnectState::Failed, ::gai_strerror(rc));
    return;
  }
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
  TConnectState last = TConnectState::Failed;
  std::string lastDetail = "no address for the host";
  for (const addrinfo* a = addresses.get(); a; a = a->ai_next) {
    if (shared->Cancelled()) return;
    TUniqueFd s(::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol));
    if (!s.Valid()) {
      lastDetail = std::strerror(errno);
      continue;
    }
    int error = 0;
    if (::connect(s.Get(), a->ai_addr, a->ai_addrlen) != 0) {
      error = errno;
      if (error == EINPROGRESS) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p[2] = {{s.Get(), POLLOUT, 0}, {shared->CancelRead.Get(), POLLIN, 0}};
        // Past the deadline the wait is 0, not negative, which poll would take as no limit.
        const int ready = ::poll(p, 2, static_cast<int>(std::max<int64_t>(left.count(), 0)));
        // No End here: Cancel has already set the state and woken the owner.
        if (p[1].revents) return;
        // The deadline is shared, so running out on one address ends the attempt without trying
        // the rest.
        if (ready == 0) {
          shared->End(TConnectState::TimedOut, "no answer in time");
          return;
        }
        // A writable socket only means the connect is over; SO_ERROR tells how, 0 for success.
        socklen_t size = sizeof error;
        if (::getsockopt(s.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) error = errno;
      }
    }
    if (error == 0) {
      const int on = 1;
      ::setsockopt(s.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      shared->End(TConnectState::Connected, "", std::move(s));
      return;
    }
    // Kept for the case that no later address connects: refused and then unreachable ends as
    // Unreachable.
    last = StateOfError(error);
    lastDetail = std::strerror(error);
  }
  shared->End(last, lastDetail);
}

}  // namespace

TTcpConnect::TTcpConnect(std::string host, uint16_t port, std::chrono::milliseconds timeout)
    : Shared(std::make_shared<TShared>()) {
  if (!MakePipe(Shared->WakeRead, Shared->WakeWrite) || !MakePipe(Shared->CancelRead, Shared->CancelWrite)) {
    Shared->End(TConnectState::Failed, std::strerror(errno));
    return;
  }
  // The worker keeps the shared state alive, so a cancelled attempt whose resolver still blocks
  // ends on its own without holding the window.
  std::thread(Attempt, Shared, std::move(host), port, timeout).detach();
}

TTcpConnect::~TTcpConnect() { Cancel(); }

// Nothing in this class reads the byte, so the descriptor stays readable after the end.
int TTcpConnect::WakeDescriptor() const { return Shared->WakeRead.Get(); }

TConnectState TTcpConnect::State() const {
  std::lock_guard guard(Shared->Lock);
  return Shared->State;
}

std::string TTcpConnect::Detail() const {
  std::lock_guard guard(Shared->Lock);
  return Shared->Detail;
}

TUniqueFd TTcpConnect::TakeSocket() {
  std::lock_guard guard(Shared->Lock);
  return std::move(Shared->Socket);
}

void TTcpConnect::Cancel() {
  {
    std::lock_guard guard(Shared->Lock);
    // An ended attempt keeps its outcome: a Connected socket can still be taken after this.
    if (Shared->State != TConnectState::Connecting) return;
    Shared->State = TConnectState::Cancelled;
  }
  const char b = 1;
  // The worker's End returns early once the state is Cancelled, so the owner's wake has to be
  // written here as well.
  [[maybe_unused]] const ssize_t n = ::write(Shared->CancelWrite.Get(), &b, 1);
  [[maybe_unused]] const ssize_t m = ::write(Shared->WakeWrite.Get(), &b, 1);
}

const char* ConnectStateText(TConnectState state) {
  switch (state) {
    case TConnectState::Connecting: return "connecting";
    case TConnectState::Connected: return "connected";
    case TConnectState::NameNotFound: return "name not found";
    case TConnectState::Refused: return "refused";
    case TConnectState::TimedOut: return "timed out";
    case TConnectState::Unreachable: return "no route to the host";
    case TConnectState::Failed: return "cannot connect";
    case TConnectState::Cancelled: return "cancelled";
  }
  return "";
}

}  // namespace tavlin

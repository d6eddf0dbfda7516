#pragma once
// Reaching a host over TCP without holding up the window: the name is resolved and each of its
// addresses (IPv6 and IPv4, in the resolver's order) tried on a thread of the attempt's own, which
// the window learns of through a descriptor its event loop watches. Cancelling returns at once.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/posix/unique_fd.h"

namespace tavlin {

enum class TConnectState : uint8_t {
  Connecting,    // resolving the name or waiting for an address to answer
  Connected,     // TakeSocket hands over the socket
  NameNotFound,  // the resolver knows no such host
  Refused,       // every address refused the port
  TimedOut,      // no address answered in time
  Unreachable,   // no route to the host
  Failed,        // anything else; Detail has the system's words
  Cancelled,
};

class TTcpConnect {
 public:
  TTcpConnect(std::string host, uint16_t port, std::chrono::milliseconds timeout);
  // Cancels an attempt still under way.
  ~TTcpConnect();
  TTcpConnect(const TTcpConnect&) = delete;
  TTcpConnect& operator=(const TTcpConnect&) = delete;

  // Readable once the attempt has ended, whichever way.
  int WakeDescriptor() const;
  TConnectState State() const;
  std::string Detail() const;
  // The connected socket (non-blocking, close-on-exec, TCP_NODELAY); empty unless Connected, and
  // empty the second time.
  TUniqueFd TakeSocket();
  void Cancel();

  // What the attempt's thread and its owner share; the thread may outlive the owner.
  struct TShared;

 private:
  std::shared_ptr<TShared> Shared;
};

// The words the status line uses for a state ("connecting", "refused", "name not found", ...).
const char* ConnectStateText(TConnectState state);

}  // namespace tavlin

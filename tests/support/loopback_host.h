#pragma once
// A host on the loopback for the network lines' tests and benchmarks: it listens on 127.0.0.1 on a
// port the kernel chooses and plays the far end of one connection at a time.
#include <cstdint>
#include <string>

#include "platform/posix/unique_fd.h"

namespace tavlin::testing {

class TLoopbackHost {
 public:
  // backlog 0 and a few connections left unaccepted make a host that answers nobody more.
  explicit TLoopbackHost(int backlog = 4);

  uint16_t Port() const { return ListenPort; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(ListenPort); }
  // Takes the next connection (waiting up to five seconds); the one before is let go.
  bool Accept();
  // Sends all of bytes on the connection; false when it could not.
  bool Send(const std::string& bytes) const;
  // What the client sent, read until it holds want, the connection ends or five seconds pass.
  std::string ReadUntil(const std::string& want) const;
  // What the client sent so far, read without waiting.
  std::string Drain() const;
  // Whether the client ends the connection within five seconds (what was still unread is read past).
  bool SawTheEnd() const;
  // Ends the connection from the host's side.
  void Close() { Peer.Reset(); }
  int Connection() const { return Peer.Get(); }

 private:
  TUniqueFd Listener, Peer;
  uint16_t ListenPort = 0;
};

}  // namespace tavlin::testing

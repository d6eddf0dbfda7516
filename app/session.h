#pragma once
// The session on the line: the port link, the one owner of the open port, and the transmit queue
// every sender writes to. The window holds one and sends through it alone; the dialogs and the
// dump get its queue (ILineWriter), the Configuration dialog its port (IPortControl).
#include <string_view>

#include "app/transmit_queue.h"
#include "comm/port_link.h"

namespace tavlin {

class TSession {
 public:
  TSession(ICommDriver& driver, const TTermSettings& settings) : Link(driver, settings), Queue(Link) {}
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  TPortLink& Port() { return Link; }
  const TPortLink& Port() const { return Link; }
  TTransmitQueue& Transmit() { return Queue; }
  const TTransmitQueue& Transmit() const { return Queue; }

  // Bytes for the line, behind whatever waits; nothing while no port is open.
  void Send(std::string_view bytes) { Queue.Write(bytes); }
  // The poll's share of sending: what waits moves on as the line makes room.
  void FlushTransmit() { Queue.Flush(); }

 private:
  TPortLink Link;
  TTransmitQueue Queue;
};

}  // namespace tavlin

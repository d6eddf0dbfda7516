#include "app/transmit_queue.h"

#include <algorithm>

namespace tavlin {

TTransmitRoom TTransmitQueue::Room() {
  TTransmitRoom room = Port.Room();
  if (Held) room.Room = 0;
  const std::size_t waiting = WaitingBytes();
  room.Room = room.Room > waiting ? room.Room - waiting : 0;
  return room;
}

std::size_t TTransmitQueue::Write(std::string_view bytes) {
  if (!Port.IsOpen()) {
    Bytes.clear();
    At = 0;
    return 0;
  }
  if (bytes.empty()) return 0;
  if (Waiting()) {
    Bytes += bytes;
  } else {
    Bytes.assign(bytes);
    At = 0;
  }
  Flush();
  return bytes.size();
}

void TTransmitQueue::Flush() {
  Moved = false;
  if (!Waiting() || (Held && Port.IsOpen())) return;
  if (!Port.IsOpen()) {
    Bytes.clear();
    At = 0;
    return;
  }
  std::size_t sent = 0;
  while (Waiting() && sent < MostPerFlush) {
    const std::size_t count = std::min(WaitingBytes(), MostPerFlush - sent);
    const std::size_t accepted = Port.Write(std::string_view(Bytes).substr(At, count));
    if (accepted == 0) break;
    At += accepted;
    sent += accepted;
  }
  Moved = sent > 0 && Waiting();
  if (!Waiting()) {
    Bytes.clear();
    At = 0;
  }
}

}  // namespace tavlin

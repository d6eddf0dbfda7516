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

void TTransmitQueue::Clear() {
  Bytes.clear();
  At = PasteStart = PasteEnd = 0;
  Pasting = false;
  Total = Handed = Out = 0;
}

std::size_t TTransmitQueue::Write(std::string_view bytes) {
  if (!Port.IsOpen()) {
    Clear();
    return 0;
  }
  if (bytes.empty()) return 0;
  if (!Waiting()) {
    Bytes.clear();
    At = PasteStart = PasteEnd = 0;
  }
  Bytes += bytes;
  Flush();
  return bytes.size();
}

void TTransmitQueue::WritePaste(std::string_view bytes) {
  if (!Port.IsOpen() || bytes.empty()) return;
  if (!Pasting) {
    Total = Handed = Out = 0;
    PasteStart = PasteEnd = Bytes.size();
  }
  Bytes.insert(PasteEnd, bytes);
  PasteEnd += bytes.size();
  Total += bytes.size();
  Pasting = true;
  Flush();
}

void TTransmitQueue::StopPaste() {
  if (!Pasting) return;
  // What the line has not taken yet goes too, so the stop is at once even on a slow line.
  Port.PurgeTransmit();
  const std::size_t from = std::max(At, PasteStart);
  Bytes.erase(from, PasteEnd - from);
  PasteEnd = from;
  Pasting = false;
  Total = Handed = Out = 0;
  Flush();
}

std::size_t TTransmitQueue::Hand(std::size_t upTo, std::size_t limit) {
  std::size_t sent = 0;
  while (At < upTo && sent < limit) {
    const std::size_t count = std::min(upTo - At, limit - sent);
    const std::size_t accepted = Port.Write(std::string_view(Bytes).substr(At, count));
    if (accepted == 0) break;
    At += accepted;
    sent += accepted;
  }
  return sent;
}

void TTransmitQueue::Flush() {
  Moved = false;
  if ((!Waiting() && !Pasting) || (Held && Port.IsOpen())) return;
  if (!Port.IsOpen()) {
    Clear();
    return;
  }
  std::size_t sent = 0;
  if (At < PasteEnd) {
    const std::size_t from = std::max(At, PasteStart);
    sent = Hand(PasteEnd, MostPerFlush);
    Handed += At > from ? At - from : 0;  // the pastes' own bytes of those handed
  }
  if (Pasting) {
    // On the line: what the port's queue took, less what it still holds.
    const TTransmitRoom room = Port.Room();
    const std::size_t queued = room.Capacity > room.Room ? room.Capacity - room.Room : 0;
    Out = Handed - std::min(queued, Handed);
    if (Out >= Total) {
      Pasting = false;
      Total = Handed = Out = 0;
    }
  }
  // What was written meanwhile, once the pastes are out.
  if (!Pasting && Waiting()) sent += Hand(Bytes.size(), MostPerFlush - std::min(sent, MostPerFlush));
  Moved = sent > 0 && Waiting();
  if (!Waiting() && !Pasting) {
    Bytes.clear();
    At = PasteStart = PasteEnd = 0;
  }
}

}  // namespace tavlin

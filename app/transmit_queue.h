#pragma once
// The one transmit queue of the window's line: typed keys, committed and pasted text, the modem's
// commands and a File dump's lines go through it in the order they were made. What the port cannot
// take yet waits here, never dropped, and moves on at every poll as the line makes room; a port
// that closes takes the waiting bytes with it, as they have nowhere to go.
//
// A paste is the one exception to that order, so that it can be stopped: what is written while
// pastes go out waits behind them (a paste begun meanwhile included) until the line has sent them
// (they have left the port's own queue too, which a stop empties). A stop drops what is left of
// the pastes.
#include <cstddef>
#include <string>
#include <string_view>

#include "comm/port_link.h"

namespace tavlin {

class TTransmitQueue final : public ILineWriter {
 public:
  // At most this much is handed over in one go, so a poll stays short on a driver without bound.
  static constexpr std::size_t MostPerFlush = std::size_t{64} << 10;

  explicit TTransmitQueue(TPortLink& port) : Port(port) {}

  bool IsOpen() const override { return Port.IsOpen(); }
  // The port's room less what waits here: a sender that fits its bytes in it (the dump's lines)
  // never makes the queue hold more than the port's own queue would.
  TTransmitRoom Room() override;
  // Takes all of the bytes while a port is open (what the port does not take now waits), none
  // while no port is open.
  std::size_t Write(std::string_view bytes) override;
  // A paste's bytes: after the pastes still going, ahead of what was written meanwhile.
  void WritePaste(std::string_view bytes);
  // Drops what is left of the pastes, here and in the port's own queue; what was written meanwhile
  // still goes.
  void StopPaste();

  // Hands the port what it takes of the waiting bytes, up to MostPerFlush; without a port they go.
  void Flush();
  // While held (Hang Up keeps DTR low) everything written waits, and the room is none; released,
  // it goes at the next flush, in the order it was written.
  void Hold(bool held) { Held = held; }
  bool Holding() const { return Held; }
  bool Waiting() const { return At < Bytes.size(); }
  std::size_t WaitingBytes() const { return Bytes.size() - At; }
  // True when the last flush moved bytes on and more are left: the driver may pass what it takes
  // straight to the device, and then nothing would wake a sleeping loop for the rest.
  bool Moving() const { return Moved; }

  // A paste is going out: bytes of it wait here or in the port's queue. Its progress: the pastes'
  // bytes on the line so far, of all since the line was last free of them.
  bool PasteGoing() const { return Pasting; }
  std::size_t PasteOut() const { return Out; }
  std::size_t PasteTotal() const { return Total; }

 private:
  void Clear();
  std::size_t Hand(std::size_t upTo, std::size_t limit);  // Bytes from At to upTo, the bytes handed

  TPortLink& Port;
  std::string Bytes;
  std::size_t At = 0;  // Bytes before At are handed over
  // The pastes' bytes are Bytes from PasteStart to PasteEnd: before them what was written before
  // the first of them, after them what was written meanwhile.
  std::size_t PasteStart = 0, PasteEnd = 0;
  std::size_t Total = 0, Handed = 0, Out = 0;
  bool Pasting = false;
  bool Moved = false;
  bool Held = false;
};

}  // namespace tavlin

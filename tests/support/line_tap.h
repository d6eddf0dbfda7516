#pragma once
// A line monitor between the terminal and the host: a pseudo-terminal of our own that the terminal
// opens as its port, relayed byte for byte to the host's pseudo-terminal, keeping a copy of both
// directions. The host's bytes, replayed through tavlin-replay, say what the screen holds.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/pty.h"

namespace tavlin::testing {

class TLineTap {
 public:
  TLineTap() = default;
  TLineTap(const TLineTap&) = delete;
  TLineTap& operator=(const TLineTap&) = delete;
  ~TLineTap() { Stop(); }

  // Connects the terminal's device to the host's; false with Error() set.
  bool Start(const std::string& hostDevice);
  // Takes what the terminal sends no faster than this many bytes a second (0: as fast as it comes),
  // as a slow line would: the terminal's writes then wait for room.
  void SetSpeedToHost(size_t bytesPerSecond) { SpeedToHost = bytesPerSecond; }
  void Stop();
  // The device the terminal is to open.
  const std::string& TerminalDevice() const { return Terminal.SlavePath(); }
  // The line settings the terminal has put on its device: the baud rate in bits a second (0 when
  // unknown), and the character size, parity and stop bits as "8N1".
  unsigned TerminalBaud() const;
  std::string TerminalFraming() const;
  std::string FromHost() const;
  std::string ToHost() const;
  size_t FromHostSize() const;
  const std::string& Error() const { return Failure; }

 private:
  void Relay();

  TPty Terminal;  // its slave is the terminal's port
  int Host = -1;  // the host's pseudo-terminal, opened as a terminal would
  int Wake[2] = {-1, -1};
  std::string Failure;
  mutable std::mutex Lock;
  std::string FromHostBytes, ToHostBytes;
  std::atomic<size_t> SpeedToHost{0};
  std::thread Worker;
};

}  // namespace tavlin::testing

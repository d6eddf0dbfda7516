#pragma once
// A pseudo-terminal standing in for the serial device, and a writer that floods one.
#include <termios.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <thread>

namespace tavlin::testing {

// The terminal opens the slave by its path; the test plays the line on the master. The test keeps
// a slave descriptor of its own so that the master never reads EIO between the terminal's opens.
// Both ends are raw, the master does not block, and neither is inherited by a child.
class TPty {
 public:
  TPty();
  ~TPty();
  TPty(const TPty&) = delete;
  TPty& operator=(const TPty&) = delete;

  bool Ok() const { return Master >= 0; }
  const std::string& SlavePath() const { return Name; }
  int MasterFd() const { return Master; }
  // The line settings the terminal has put on the device.
  termios Settings() const;

  // Reads what the terminal sent until `marker` has been seen (everything read is kept) or the
  // time is up; true when seen.
  bool WaitFor(std::string_view marker, std::chrono::milliseconds timeout);
  // Reads for a while; what arrived.
  std::string Drain(std::chrono::milliseconds time);
  // Everything read so far.
  const std::string& Received() const { return Got; }
  void ClearReceived() { Got.clear(); }
  // Writes all bytes, waiting for room; false when the line went away or the time ran out.
  bool WriteAll(std::string_view bytes, std::chrono::milliseconds timeout = std::chrono::milliseconds(60000));
  // The device goes away: both of our ends close.
  void Hangup();
  // Bytes written to the master that the terminal has not read yet.
  std::size_t NotYetRead() const;
  // Waits until the terminal has read everything written to it (the count stays 0 for a moment);
  // false when the time ran out.
  bool WaitAllRead(std::chrono::milliseconds timeout);

 private:
  int Master = -1, Slave = -1;
  std::string Name;
  std::string Got;
};

// Writes data `repeat` times to a descriptor at full speed on a thread of its own; it only writes,
// so the test may read the same pseudo-terminal meanwhile.
class TFloodWriter {
 public:
  TFloodWriter(int fd, std::string data, std::size_t repeat);
  ~TFloodWriter();
  std::atomic<bool> Stop{false}, Done{false};
  std::atomic<std::size_t> Sent{0};

 private:
  std::thread Thread;
};

}  // namespace tavlin::testing

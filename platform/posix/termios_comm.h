#pragma once
// The comm driver over POSIX tty devices. Com1..Com4 name the devices of a TPortMap, which may also
// set a port's speed and flow control. A port is never the system console or the terminal this
// program runs in. It is held exclusively: a UUCP lock file (as minicom, picocom and cu take), a
// flock and TIOCEXCL, so a second open by this or another program fails and says who holds it. It
// is in raw mode with HUPCL clear while held, and at close the device gets back the settings it had
// at open, HUPCL still clear, so closing leaves DTR (and a call) as it is.
//
// Received bytes move into a receive queue whenever the event loop or GetCommError pumps; when the
// queue is full the device is not read (the bytes wait in the kernel and on the line) until the
// poll has taken some, so nothing is ever dropped here. Writes join a bounded transmit queue that is
// drained without ever blocking.
//
// A device that goes away (a USB adapter pulled, a pseudo-terminal whose other end closed) is let
// go: its descriptor, lock and flock are given up. The port then waits for a device at the same path
// (a /dev/serial/by-id link names the same adapter wherever it is plugged in): its descriptor is an
// inotify one on the path's folder, the link's target's folder, the device node and the lock folder,
// so the event loop wakes when a node appears, changes or is let go by another program, and never
// otherwise. Each wake tries an open with the checks of OpenComm (lock, flock, TIOCEXCL, refusals);
// once it works the port is open again, same id, with the line settings it had. What was received
// stays readable. A write while it waits accepts nothing, so the sender waits; what the transmit
// queue held when the device went was handed to no device and goes to the new one, once. With
// "Reconnect=0" (TPortMap::NoReconnect), and for a /dev/pts path (its number goes to the next
// pseudo-terminal made, another program's), a gone device stays gone: no descriptor, nothing new
// arrives and writes send nothing, until the port is closed and opened again.
#include <termios.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/comm_driver.h"
#include "platform/port_map.h"
#include "platform/posix/port_lock.h"
#include "platform/posix/terminal_guard.h"
#include "platform/posix/unique_fd.h"

namespace tavlin {

// Puts a control block's speed, data bits, parity, stop bits and flow control into t, and clears
// HUPCL. False, and t unchanged, for settings a tty cannot take. A speed without a termios constant
// of its own leaves t at B38400: it goes to the device as a number after t (SetSpeedAsNumber).
bool HasSpeedConstant(uint32_t speed);
bool LineSettingsToTermios(const DCB& dcb, termios& t);

struct TTermiosOptions {
  // At least a second of 115200 baud fits, so the poll finds plenty waiting after a modal dialog.
  std::size_t ReceiveRoom = std::size_t{1} << 20;
  // Where the UUCP lock files go; "" takes none.
  std::string LockDir = SystemLockDir;
  // nullopt: as this process finds them when the driver is made.
  std::optional<TTerminalsToAvoid> Avoid;
};

class TTermiosComm final : public ICommDriver {
 public:
  static constexpr std::size_t DefaultTransmitRoom = 4096;

  explicit TTermiosComm(TPortMap map, TTermiosOptions options = {});
  ~TTermiosComm() override;
  TTermiosComm(const TTermiosComm&) = delete;
  TTermiosComm& operator=(const TTermiosComm&) = delete;

  int OpenComm(std::string_view name, std::size_t inQueue, std::size_t outQueue) override;
  int BuildCommDCB(std::string_view definition, DCB& dcb) override;
  int SetCommState(const DCB& dcb) override;
  int ReadComm(int id, Byte* buffer, int count) override;
  int WriteComm(int id, const Byte* buffer, int count) override;
  int GetCommError(int id, COMSTAT* status) override;
  int EscapeCommFunction(int id, int function) override;
  int CloseComm(int id) override;

  int Descriptor(int id) const override;
  bool WantsRead(int id) const override;
  bool WantsWrite(int id) const override;
  void PumpReceive(int id) override;
  void PumpTransmit(int id) override;
  std::size_t TransmitCapacity(int id) const override;
  void PurgeTransmit(int id) override;
  bool DeviceGone(int id) const override;
  bool HasModem(int id) const override {
    return id >= 0 && id < 4 && !Map.NoModem[static_cast<std::size_t>(id)];
  }
  TPortCondition PortCondition(std::string_view name) const override;
  uint32_t MappedSpeed(std::string_view name) const override;
  void DropMappedSpeed(std::string_view name) override;

  // The device path a port name maps to ("" for a name that is not Com1..Com4).
  std::string DevicePath(std::string_view name) const;
  std::size_t ReceiveRoom() const { return Options.ReceiveRoom; }

 private:
  struct TPort;
  // What outlives a port's close: how its opens went, and whether it ended with its device gone.
  struct TNameRecord {
    uint64_t Attempts = 0;
    TOpenError Error;
    bool EndedGone = false;
    uint64_t LostAtEnd = 0;
  };
  TPort* Find(int id) const;
  // What a refused open did that a watch on the device sees: closed a descriptor on the device,
  // removed a lock file of its own.
  struct TOwnTraces {
    bool ClosedDevice = false;
    bool ReleasedLock = false;
  };
  // Opens the device at path as a port holds it; false, with why, when refused.
  bool OpenDevice(const std::string& path, TUniqueFd& fd, termios& found, TUucpLock& lock, TOpenError& why,
                  TOwnTraces& traces) const;
  void LetGo(int id, TPort& port);
  void WatchForDevice(int id, TPort& port) const;
  // Reads the waiting port's inotify events; whether any tells of something other than this
  // driver's own last try.
  bool SomethingChanged(int id, TPort& port);
  void TryReopen(int id, TPort& port);
  uint64_t LostBytes(const TPort& port) const;

  TPortMap Map;
  TTermiosOptions Options;
  TTerminalsToAvoid Avoid;
  std::array<std::unique_ptr<TPort>, 4> Ports;
  std::array<TNameRecord, 4> Records;
};

}  // namespace tavlin

#pragma once
// The comm driver over POSIX tty devices. Com1..Com4 name the devices of a TPortMap. A port is held
// exclusively (TIOCEXCL and a flock, so a second open by this or another program fails), in raw mode
// with no flow control. Received bytes are moved into a large receive queue whenever the event loop or
// GetCommError pumps; what the queue cannot hold is dropped and counted. Writes join a bounded
// transmit queue that is drained without ever blocking. A device that goes away (a USB adapter
// pulled, a pseudo-terminal whose other end closed) is let go: from then on the port has no
// descriptor, nothing new arrives and writes send nothing, until it is closed and opened again.
#include <termios.h>

#include <array>
#include <cstdint>
#include <memory>

#include "platform/comm_driver.h"
#include "settings/port_map.h"

namespace tavlin {

// Puts a control block's speed, data bits, parity and stop bits into t, with no flow control.
// False, and t unchanged, for settings a tty cannot take.
bool LineSettingsToTermios(const DCB& dcb, termios& t);

class TTermiosComm final : public ICommDriver {
 public:
  // At least a second of 115200 baud fits, so a modal dialog can stay open without losing bytes.
  static constexpr std::size_t ReceiveRoom = std::size_t{1} << 20;
  static constexpr std::size_t DefaultTransmitRoom = 4096;

  explicit TTermiosComm(TPortMap map, std::size_t receiveRoom = ReceiveRoom);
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
  bool WantsWrite(int id) const override;
  void PumpReceive(int id) override;
  void PumpTransmit(int id) override;
  std::size_t TransmitCapacity(int id) const override;

  // Received bytes dropped because the receive queue was full, since the port was opened.
  uint64_t DroppedBytes(int id) const;
  // True once the port's device went away while open.
  bool DeviceGone(int id) const override;
  // The device path a port name maps to ("" for a name that is not Com1..Com4).
  std::string DevicePath(std::string_view name) const;

 private:
  struct TPort;
  TPort* Find(int id) const;
  void LetGo(TPort& port);

  TPortMap Map;
  std::size_t RxRoom;
  std::array<std::unique_ptr<TPort>, 4> Ports;
};

}  // namespace tavlin

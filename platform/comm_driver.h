#pragma once
// The comm driver calls the program makes, under their platform names. A port is known by the id
// OpenComm returns; every call with a negative id does nothing and reports nothing waiting.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/bytes.h"

namespace tavlin {

inline constexpr int16_t NoPort = -1;

// EscapeCommFunction's functions.
inline constexpr int SETDTR = 5;
inline constexpr int CLRDTR = 6;
// A break on the line: the line held at space until CLRBREAK (a telnet line sends IAC BREAK).
inline constexpr int SETBREAK = 8;
inline constexpr int CLRBREAK = 9;

enum class TParity : uint8_t { None, Odd, Even };
enum class TFlowControl : uint8_t { None, RtsCts, XonXoff };

// The speeds a serial line can be set to, in bit/s: any from 50 to 4000000. These have a termios
// constant of their own; the others (250000, 74880, 31250) go to the device as a number.
inline constexpr uint32_t LineSpeeds[] = {
    50,     75,     110,     134,     150,     200,     300,     600,     1200,    1800,
    2400,   4800,   9600,    19200,   38400,   57600,   115200,  230400,  460800,  500000,
    576000, 921600, 1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000};
inline constexpr uint32_t SlowestLineSpeed = 50, FastestLineSpeed = 4000000;
constexpr bool IsLineSpeed(uint32_t speed) { return speed >= SlowestLineSpeed && speed <= FastestLineSpeed; }

// The device control block: the line settings a definition string describes.
struct DCB {
  uint8_t Id = 0;         // low byte of the port id
  uint32_t BaudRate = 0;  // in baud
  uint8_t ByteSize = 8;   // data bits, 5 to 8
  TParity Parity = TParity::None;
  uint8_t StopBits = 1;  // 1 or 2
  TFlowControl Flow = TFlowControl::None;
};

struct COMSTAT {
  uint32_t cbInQue = 0;   // bytes waiting in the receive queue
  uint32_t cbOutQue = 0;  // bytes not yet handed to the device
};

// Why an open failed.
enum class TOpenFailure : uint8_t {
  None,
  NoDevice,  // the port names no device
  NoSuchDevice,
  InUse,  // another program (HolderPid, when known) or this one holds it
  PermissionDenied,
  SystemConsole,  // refused: the kernel's console
  OwnTerminal,    // refused: the terminal this program was started from
  NotATerminal,   // a file, a folder, a device that is no tty
  Other,          // Detail says what
};

struct TOpenError {
  TOpenFailure Failure = TOpenFailure::None;
  int HolderPid = 0;   // InUse: the process that holds the device, 0 when unknown
  std::string Group;   // PermissionDenied: the group that may open the device, empty when none
  std::string Detail;  // Other: the system's words
};

// How a port stands, for the user to see.
// Waiting: the open port's device went away and it is reopened by itself when it is back at the
// same path (Device); Error then says why the last try failed, when something stands in the way.
enum class TPortState : uint8_t { NotOpen, Open, OpenFailed, Gone, Waiting };

struct TPortCondition {
  TPortState State = TPortState::NotOpen;
  std::string Device;         // the device the port's name stands for
  TOpenError Error;           // OpenFailed: why; Waiting: what held the device back, if anything
  uint64_t OpenAttempts = 0;  // counts the opens of this port name, failed ones included
  std::optional<DCB> Line;    // Open: the line settings in effect, once set
  uint64_t LostBytes = 0;     // Open or Gone: received bytes the device lost (overruns it counted)
  // A line that is no serial device (telnet, tcp, a modem on the internet, a program) says how it
  // stands in its own words: connecting, connected, closed by the host, refused, dialling ...
  std::string Link;
};

// A driver that hands ports on to others (platform/posix/line_comm.h) passes every call on: one
// added here is added there too.
class ICommDriver {
 public:
  virtual ~ICommDriver() = default;

  // name is "Com1" to "Com4". Negative on any failure, also for a port this program holds already.
  virtual int OpenComm(std::string_view name, std::size_t inQueue, std::size_t outQueue) = 0;
  // 0 when the definition string (com1:24,n,8,1) was understood, negative when refused.
  virtual int BuildCommDCB(std::string_view definition, DCB& dcb) = 0;
  virtual int SetCommState(const DCB& dcb) = 0;
  // Bytes read (0 when nothing waits).
  virtual int ReadComm(int id, Byte* buffer, int count) = 0;
  // Bytes accepted into the transmit queue; never blocks.
  virtual int WriteComm(int id, const Byte* buffer, int count) = 0;
  // Moves what the device holds into the receive queue first, so cbInQue is what is waiting.
  virtual int GetCommError(int id, COMSTAT* status) = 0;
  virtual int EscapeCommFunction(int id, int function) = 0;
  virtual int CloseComm(int id) = 0;

  // For the event loop: the descriptor to watch (-1 when none), whether it waits to read (false
  // while the receive queue is full, so the device holds the bytes) and to write, and the steps that
  // move bytes between the device and the queues.
  virtual int Descriptor(int id) const = 0;
  virtual bool WantsRead(int id) const { return Descriptor(id) >= 0; }
  virtual bool WantsWrite(int id) const = 0;
  virtual void PumpReceive(int id) = 0;
  virtual void PumpTransmit(int id) = 0;
  // The transmit queue's size, so a sender can wait for room instead of losing bytes.
  virtual std::size_t TransmitCapacity(int id) const = 0;
  // Drops what waits to go out, in the transmit queue and the device's own buffer (a paste stopped).
  virtual void PurgeTransmit(int) {}
  // True once the open port's device went away (an adapter pulled, a pseudo-terminal closed): what
  // it had sent can still be read, nothing more comes, and only a close and a new open bring it back.
  // A driver that waits for the device to come back and reopens it by itself says false meanwhile.
  virtual bool DeviceGone(int) const { return false; }
  // Whether a Hayes modem answers on the open port, so that the modem's initial sequence means
  // something: not on a telnet, tcp or exec line, nor on a device set to "Modem=none".
  virtual bool HasModem(int) const { return true; }
  // How the port of this name stands: open, why its last open failed, gone, or never opened.
  virtual TPortCondition PortCondition(std::string_view) const { return {}; }
  // The speed the user's port map gives the port of this name in place of the definition string's
  // ("Com1 Speed=115200", --device's SPEED); 0 when none.
  virtual uint32_t MappedSpeed(std::string_view) const { return 0; }
  // From now on the definition string's speed is the port's: the user chose one for it.
  virtual void DropMappedSpeed(std::string_view) {}
  // What the far end of the open port is told the terminal is and how large its screen is: a
  // telnet line's TTYPE and NAWS (sent again on every change), a program's TERM and pty size. A
  // serial device has no use for it.
  virtual void SetTerminal(int /*id*/, std::string_view /*type*/, int /*cols*/, int /*rows*/) {}
};

// What the transmit queue of an open port takes now, for a sender that waits for room instead of
// losing bytes: its capacity (0 when the driver tells none) and the room left in it. A driver that
// tells no capacity is taken at its word, as WriteComm says what it accepted: its room is unbounded.
struct TTransmitRoom {
  std::size_t Capacity = 0;
  std::size_t Room = 0;
};
inline TTransmitRoom TransmitRoom(ICommDriver& driver, int id) {
  COMSTAT status;
  driver.GetCommError(id, &status);
  const std::size_t capacity = driver.TransmitCapacity(id);
  if (capacity == 0) return {0, SIZE_MAX};
  return {capacity, capacity > status.cbOutQue ? capacity - status.cbOutQue : 0};
}

}  // namespace tavlin

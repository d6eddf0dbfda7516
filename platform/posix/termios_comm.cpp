#include "platform/posix/termios_comm.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix/comm_definition.h"

namespace tavlin {
namespace {

// A fixed-size byte queue.
class TByteRing {
 public:
  explicit TByteRing(std::size_t capacity) : Data(std::max<std::size_t>(capacity, 1)) {}

  std::size_t Size() const { return Count; }
  std::size_t Capacity() const { return Data.size(); }
  bool Empty() const { return Count == 0; }

  // Appends what fits; returns how many bytes that was.
  std::size_t Push(const Byte* bytes, std::size_t n) {
    n = std::min(n, Data.size() - Count);
    std::size_t tail = (Head + Count) % Data.size();
    std::size_t first = std::min(n, Data.size() - tail);
    std::memcpy(Data.data() + tail, bytes, first);
    std::memcpy(Data.data(), bytes + first, n - first);
    Count += n;
    return n;
  }

  std::size_t Pop(Byte* out, std::size_t n) {
    // The receive poll reads one byte per call: that case without divisions or copies.
    if (n == 1 && Count != 0) {
      *out = Data[Head];
      if (++Head == Data.size()) Head = 0;
      --Count;
      return 1;
    }
    n = std::min(n, Count);
    std::size_t first = std::min(n, Data.size() - Head);
    std::memcpy(out, Data.data() + Head, first);
    std::memcpy(out + first, Data.data(), n - first);
    Drop(n);
    return n;
  }

  // The longest run of queued bytes that lies in one piece, from the front.
  const Byte* Front(std::size_t& n) const {
    n = std::min(Count, Data.size() - Head);
    return Data.data() + Head;
  }

  void Drop(std::size_t n) {
    n = std::min(n, Count);
    Head = (Head + n) % Data.size();
    Count -= n;
  }

  void Clear() { Head = Count = 0; }

 private:
  std::vector<Byte> Data;
  std::size_t Head = 0;
  std::size_t Count = 0;
};

speed_t SpeedFromBaud(uint32_t baud) {
  switch (baud) {
    case 110: return B110;
    case 150: return B150;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    default: return B0;
  }
}

bool HungUp(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

struct TTermiosComm::TPort {
  TPort(int fd, std::size_t rx, std::size_t tx) : Fd(fd), Rx(rx), Tx(tx) {}
  int Fd;  // -1 once the device went away
  bool Gone = false;
  uint64_t Dropped = 0;
  TByteRing Rx;
  TByteRing Tx;
};

TTermiosComm::TTermiosComm(TPortMap map, std::size_t receiveRoom)
    : Map(std::move(map)), RxRoom(receiveRoom) {}

TTermiosComm::~TTermiosComm() {
  for (int id = 0; id < static_cast<int>(Ports.size()); ++id) CloseComm(id);
}

TTermiosComm::TPort* TTermiosComm::Find(int id) const {
  if (id < 0 || id >= static_cast<int>(Ports.size())) return nullptr;
  return Ports[static_cast<std::size_t>(id)].get();
}

std::string TTermiosComm::DevicePath(std::string_view name) const {
  int index = PortIndexFromName(name);
  return index < 0 ? std::string() : Map.Devices[static_cast<std::size_t>(index)];
}

int TTermiosComm::OpenComm(std::string_view name, std::size_t inQueue, std::size_t outQueue) {
  int index = PortIndexFromName(name);
  if (index < 0 || Ports[static_cast<std::size_t>(index)]) return -1;
  const std::string& path = Map.Devices[static_cast<std::size_t>(index)];
  if (path.empty()) return -1;

  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  termios t{};
  // Only a terminal device is a port: a regular file or /dev/null is refused here.
  // The flock stops a second open by anyone who asks, root included; TIOCEXCL also stops those who
  // do not ask.
  if (::tcgetattr(fd, &t) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -1;
  }
  (void)::ioctl(fd, TIOCEXCL);
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // VMIN 1 with O_NONBLOCK: an empty device reads as EAGAIN, so a read of 0 means it hung up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    (void)::ioctl(fd, TIOCNXCL);
    ::close(fd);
    return -1;
  }
  Ports[static_cast<std::size_t>(index)] = std::make_unique<TPort>(
      fd, std::max(inQueue, RxRoom), outQueue ? outQueue : DefaultTransmitRoom);
  return index;
}

int TTermiosComm::BuildCommDCB(std::string_view definition, DCB& dcb) {
  return ParseCommDefinition(definition, dcb);
}

bool LineSettingsToTermios(const DCB& dcb, termios& t) {
  speed_t speed = SpeedFromBaud(dcb.BaudRate);
  if (speed == B0 || dcb.ByteSize < 5 || dcb.ByteSize > 8 || (dcb.StopBits != 1 && dcb.StopBits != 2))
    return false;
  static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= sizes[dcb.ByteSize - 5] | CLOCAL | CREAD;
  if (dcb.Parity != TParity::None) t.c_cflag |= PARENB;
  if (dcb.Parity == TParity::Odd) t.c_cflag |= PARODD;
  if (dcb.StopBits == 2) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  return true;
}

int TTermiosComm::SetCommState(const DCB& dcb) {
  TPort* port = Find(dcb.Id);
  if (!port || port->Fd < 0) return -1;
  termios t{};
  if (::tcgetattr(port->Fd, &t) != 0 || !LineSettingsToTermios(dcb, t)) return -1;
  if (::tcsetattr(port->Fd, TCSANOW, &t) != 0) return -1;
  // tcsetattr succeeds when any part of the change took; the speed at least must have. (A
  // pseudo-terminal always reports 8 data bits and no parity, whatever was asked.)
  termios now{};
  if (::tcgetattr(port->Fd, &now) != 0 || ::cfgetospeed(&now) != ::cfgetospeed(&t)) return -1;
  return 0;
}

int TTermiosComm::ReadComm(int id, Byte* buffer, int count) {
  TPort* port = Find(id);
  if (!port || !buffer || count <= 0) return 0;
  return static_cast<int>(port->Rx.Pop(buffer, static_cast<std::size_t>(count)));
}

int TTermiosComm::WriteComm(int id, const Byte* buffer, int count) {
  TPort* port = Find(id);
  if (!port || port->Fd < 0 || !buffer || count <= 0) return 0;
  PumpTransmit(id);
  if (port->Fd < 0) return 0;
  std::size_t accepted = port->Tx.Push(buffer, static_cast<std::size_t>(count));
  PumpTransmit(id);
  return static_cast<int>(accepted);
}

int TTermiosComm::GetCommError(int id, COMSTAT* status) {
  if (status) *status = COMSTAT{};
  TPort* port = Find(id);
  if (!port) return 0;
  PumpReceive(id);
  PumpTransmit(id);
  if (status) {
    status->cbInQue = static_cast<uint32_t>(port->Rx.Size());
    status->cbOutQue = static_cast<uint32_t>(port->Tx.Size());
  }
  return 0;
}

int TTermiosComm::EscapeCommFunction(int id, int function) {
  TPort* port = Find(id);
  if (!port || port->Fd < 0) return -1;
  unsigned long request;
  if (function == SETDTR) request = TIOCMBIS;
  else if (function == CLRDTR) request = TIOCMBIC;
  else return -1;
  int bits = TIOCM_DTR;
  if (::ioctl(port->Fd, request, &bits) != 0) {
    // A pseudo-terminal has no modem lines; that is not a failure of the command.
    if (errno == ENOTTY || errno == EINVAL) return 0;
    return -1;
  }
  return 0;
}

int TTermiosComm::CloseComm(int id) {
  TPort* port = Find(id);
  if (!port) return -1;
  if (port->Fd >= 0) {
    // Leave the device openable by others; the flock goes with the descriptor.
    (void)::ioctl(port->Fd, TIOCNXCL);
    ::close(port->Fd);
  }
  Ports[static_cast<std::size_t>(id)].reset();
  return 0;
}

int TTermiosComm::Descriptor(int id) const {
  TPort* port = Find(id);
  return port ? port->Fd : -1;
}

bool TTermiosComm::WantsWrite(int id) const {
  TPort* port = Find(id);
  return port && port->Fd >= 0 && !port->Tx.Empty();
}

void TTermiosComm::LetGo(TPort& port) {
  if (port.Fd >= 0) {
    (void)::ioctl(port.Fd, TIOCNXCL);
    ::close(port.Fd);
  }
  port.Fd = -1;
  port.Gone = true;
  port.Tx.Clear();
}

void TTermiosComm::PumpReceive(int id) {
  TPort* port = Find(id);
  if (!port || port->Fd < 0) return;
  // Bounded work per call, so a flood cannot keep the loop from its other duties.
  const std::size_t budget = std::max<std::size_t>(port->Rx.Capacity(), 64 * 1024);
  Byte chunk[16384];
  for (std::size_t taken = 0; taken < budget;) {
    ssize_t n = ::read(port->Fd, chunk, sizeof chunk);
    if (n > 0) {
      std::size_t kept = port->Rx.Push(chunk, static_cast<std::size_t>(n));
      port->Dropped += static_cast<std::size_t>(n) - kept;
      taken += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Nothing to read: if the device reports a hang-up all the same, let it go, or the event loop
      // would be woken by it for ever.
      if (taken == 0 && HungUp(port->Fd)) LetGo(*port);
      return;
    }
    // A read of 0 is an end only if the device really hung up (someone may have set VMIN to 0).
    if (n == 0 && !HungUp(port->Fd)) return;
    LetGo(*port);
    return;
  }
}

void TTermiosComm::PumpTransmit(int id) {
  TPort* port = Find(id);
  if (!port || port->Fd < 0) return;
  while (!port->Tx.Empty()) {
    std::size_t n = 0;
    const Byte* front = port->Tx.Front(n);
    ssize_t written = ::write(port->Fd, front, n);
    if (written > 0) {
      port->Tx.Drop(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written == 0 || errno == EAGAIN || errno == EWOULDBLOCK) return;
    LetGo(*port);
    return;
  }
}

std::size_t TTermiosComm::TransmitCapacity(int id) const {
  TPort* port = Find(id);
  return port ? port->Tx.Capacity() : 0;
}

uint64_t TTermiosComm::DroppedBytes(int id) const {
  TPort* port = Find(id);
  return port ? port->Dropped : 0;
}

bool TTermiosComm::DeviceGone(int id) const {
  TPort* port = Find(id);
  return port && port->Gone;
}

}  // namespace tavlin

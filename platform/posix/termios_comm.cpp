#include "platform/posix/termios_comm.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/ascii.h"
#include "platform/comm_definition.h"
#include "platform/posix/termios_comm_speed.h"
#include "platform/posix/unique_fd.h"

namespace tavlin {
namespace {

// A fixed-size byte queue.
class TByteRing {
 public:
  explicit TByteRing(std::size_t capacity) : Data(std::max<std::size_t>(capacity, 1)) {}

  std::size_t Size() const { return Count; }
  std::size_t Capacity() const { return Data.size(); }
  bool Empty() const { return Count == 0; }

  std::size_t Room() const { return Data.size() - Count; }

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

struct TSpeed {
  uint32_t Baud;
  speed_t Code;
};

// Every speed of LineSpeeds, as termios names it.
constexpr TSpeed Speeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};
static_assert(std::size(Speeds) == std::size(LineSpeeds));

speed_t SpeedFromBaud(uint32_t baud) {
  for (const TSpeed& s : Speeds)
    if (s.Baud == baud) return s.Code;
  return B0;
}

// A UART makes a speed from its clock by a divisor and reports the speed it got: within 2 % the
// two ends of an asynchronous line still agree on every bit of a character.
bool CloseEnough(uint32_t got, uint32_t wanted) {
  const uint64_t off = got > wanted ? got - wanted : wanted - got;
  return off * 50 <= wanted;
}

bool HungUp(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// Overruns the device's driver counted (in the UART and in its buffer); nullopt for a device that
// counts none, such as a pseudo-terminal.
std::optional<uint64_t> Overruns(int fd) {
  serial_icounter_struct counts{};
  if (fd < 0 || ::ioctl(fd, TIOCGICOUNT, &counts) != 0) return std::nullopt;
  return static_cast<uint64_t>(counts.overrun) + static_cast<uint64_t>(counts.buf_overrun);
}

// The group that may open the device, when its members may read and write it and it is not root's.
std::string DeviceGroup(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || st.st_gid == 0 ||
      (st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
    return {};
  std::vector<char> buffer(16384);
  group entry{};
  group* found = nullptr;
  if (::getgrgid_r(st.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  return found->gr_name;
}

TOpenError Because(TOpenFailure failure, pid_t holder = 0) {
  TOpenError e;
  e.Failure = failure;
  e.HolderPid = holder;
  return e;
}

TOpenError ErrorFromErrno(int error, const std::string& path) {
  TOpenError e;
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV: e.Failure = TOpenFailure::NoSuchDevice; break;
    case EACCES:
    case EPERM:
      e.Failure = TOpenFailure::PermissionDenied;
      e.Group = DeviceGroup(path);
      break;
    case EBUSY: e.Failure = TOpenFailure::InUse; break;
    case EISDIR:
    case ENOTTY: e.Failure = TOpenFailure::NotATerminal; break;
    default:
      e.Failure = TOpenFailure::Other;
      e.Detail = std::strerror(error);
      if (!e.Detail.empty()) e.Detail[0] = AsciiLower(e.Detail[0]);
      break;
  }
  return e;
}

// Which process holds the flock on the device the descriptor is open on; 0 when none is told.
pid_t FlockHolderOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  std::ifstream in("/proc/locks");
  return FlockHolder(std::string(std::istreambuf_iterator<char>(in), {}), st.st_dev, st.st_ino);
}

// Puts a line's settings on the device; false, and the device as it was, when they did not take.
bool ApplyLine(int fd, const DCB& effective) {
  termios was{};
  if (::tcgetattr(fd, &was) != 0) return false;
  termios t = was;
  if (!LineSettingsToTermios(effective, t)) return false;
  // tcsetattr succeeds when any part of the change took, and glibc says EINVAL for some where the
  // parity did not (a pseudo-terminal always reports 8 data bits and no parity, whatever was asked):
  // the speed at least must have taken, as read back.
  if (::tcsetattr(fd, TCSANOW, &t) != 0 && errno != EINVAL) return false;
  termios now{};
  bool took = ::tcgetattr(fd, &now) == 0 && ::cfgetospeed(&now) == ::cfgetospeed(&t);
  if (took && !HasSpeedConstant(effective.BaudRate)) {
    // The speed as a number, and what the device made of it.
    const std::optional<uint32_t> got =
        SetSpeedAsNumber(fd, effective.BaudRate) ? DeviceSpeed(fd) : std::nullopt;
    took = got && CloseEnough(*got, effective.BaudRate);
  }
  if (!took) {
    // Refused: the line goes back to what it was, not left at some speed between.
    (void)::tcsetattr(fd, TCSANOW, &was);
    return false;
  }
  return true;
}

// A folder to watch for a device to appear in: the nearest one of path's folders that is there
// (/dev/serial/by-id goes when its last link does).
void WatchFolder(int watch, std::filesystem::path folder) {
  constexpr uint32_t events = IN_CREATE | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR;
  if (folder.empty()) folder = ".";
  while (::inotify_add_watch(watch, folder.c_str(), events) < 0) {
    std::filesystem::path up = folder.parent_path();
    if (up.empty() || up == folder) return;
    folder = up;
  }
}

}  // namespace

struct TTermiosComm::TPort {
  TPort(TUniqueFd fd, std::size_t rx, std::size_t tx) : Fd(std::move(fd)), Rx(rx), Tx(tx) {}
  TUniqueFd Fd;  // none once the device went away
  bool Gone = false;
  // Waiting for the device to come back: the inotify descriptor that wakes the loop, its watches
  // on the device node and the lock folder, what the last try left behind of its own, and why it
  // failed.
  bool Waiting = false;
  TUniqueFd Watch;
  int NodeWatch = -1, LockWatch = -1;
  TOwnTraces Traces;
  TOpenError WaitError;
  uint64_t LostBefore = 0;  // lost on the devices this port had before the one it holds
  TByteRing Rx;
  TByteRing Tx;
  termios Found{};  // the device's settings at open, given back at close
  TUucpLock Lock;
  std::optional<uint64_t> OverrunsAtOpen;
  mutable uint64_t Lost = 0;  // the last count of overruns since open
  std::optional<DCB> Line;    // the line settings in effect, once set
};

TTermiosComm::TTermiosComm(TPortMap map, TTermiosOptions options)
    : Map(std::move(map)), Options(std::move(options)) {
  Avoid = Options.Avoid ? *Options.Avoid : SystemTerminalsToAvoid();
}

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
  const int index = PortIndexFromName(name);
  if (index < 0 || Ports[static_cast<std::size_t>(index)]) return -1;
  TNameRecord& record = Records[static_cast<std::size_t>(index)];
  const uint64_t attempts = record.Attempts + 1;
  record = TNameRecord{};
  record.Attempts = attempts;
  auto fail = [&record](TOpenError error) {
    record.Error = std::move(error);
    return -1;
  };
  const std::string& path = Map.Devices[static_cast<std::size_t>(index)];
  if (path.empty()) return fail(Because(TOpenFailure::NoDevice));

  TUniqueFd device;
  termios found{};
  TUucpLock lock;
  TOpenError why;
  TOwnTraces traces;
  if (!OpenDevice(path, device, found, lock, why, traces)) return fail(std::move(why));
  const int fd = device.Get();
  auto port = std::make_unique<TPort>(std::move(device), std::max(inQueue, Options.ReceiveRoom),
                                      outQueue ? outQueue : DefaultTransmitRoom);
  port->Found = found;
  port->Lock = std::move(lock);
  port->OverrunsAtOpen = Overruns(fd);
  Ports[static_cast<std::size_t>(index)] = std::move(port);
  return index;
}

bool TTermiosComm::OpenDevice(const std::string& path, TUniqueFd& device, termios& found, TUucpLock& lock,
                              TOpenError& why, TOwnTraces& traces) const {
  auto fail = [&why](TOpenError error) {
    why = std::move(error);
    return false;
  };
  // Looked at before it is opened: opening a serial device raises its modem lines.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail(ErrorFromErrno(errno, path));
  // Only a terminal device is a port: a regular file or a folder is refused here, /dev/null below.
  if (!S_ISCHR(st.st_mode)) return fail(Because(TOpenFailure::NotATerminal));
  if (TOpenFailure refused = RefusalFor(st.st_rdev, Avoid); refused != TOpenFailure::None)
    return fail(Because(refused));

  TUucpLock taken;
  pid_t holder = 0;
  std::string standing;
  const TUucpLock::TResult locked = taken.Take(Options.LockDir, path, holder, &standing);
  if (locked == TUucpLock::TResult::InUse) {
    TOpenError busy = Because(TOpenFailure::InUse, holder);
    if (!holder) busy.Detail = standing;
    return fail(busy);
  }
  // Refused from here on, the lock file goes again.
  traces.ReleasedLock = locked == TUucpLock::TResult::Taken;

  // Refused from here on, the device is closed again on the way out.
  TUniqueFd opened(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!opened.Valid()) return fail(ErrorFromErrno(errno, path));
  traces.ClosedDevice = true;
  const int fd = opened.Get();
  // The path may have been pointed elsewhere between the look and the open.
  struct stat now {};
  if (::fstat(fd, &now) != 0 || !S_ISCHR(now.st_mode)) return fail(Because(TOpenFailure::NotATerminal));
  if (TOpenFailure refused = RefusalFor(now.st_rdev, Avoid); refused != TOpenFailure::None)
    return fail(Because(refused));
  if (::tcgetattr(fd, &found) != 0) return fail(Because(TOpenFailure::NotATerminal));
  // The flock stops a second open by anyone who asks, root included; TIOCEXCL also stops those who
  // do not ask.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(Because(TOpenFailure::InUse, FlockHolderOf(fd)));
  (void)::ioctl(fd, TIOCEXCL);
  termios t = found;
  ::cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  // HUPCL clear: a close (Quit with No) leaves DTR as it is, so the call stays up.
  t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | HUPCL);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // VMIN 1 with O_NONBLOCK: an empty device reads as EAGAIN, so a read of 0 means it hung up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    const int error = errno;
    (void)::ioctl(fd, TIOCNXCL);
    return fail(ErrorFromErrno(error, path));
  }
  device = std::move(opened);
  lock = std::move(taken);
  traces = {};
  return true;
}

int TTermiosComm::BuildCommDCB(std::string_view definition, DCB& dcb) {
  return ParseCommDefinition(definition, dcb);
}

bool HasSpeedConstant(uint32_t speed) { return SpeedFromBaud(speed) != B0; }

bool LineSettingsToTermios(const DCB& dcb, termios& t) {
  if (!IsLineSpeed(dcb.BaudRate)) return false;
  const speed_t speed = HasSpeedConstant(dcb.BaudRate) ? SpeedFromBaud(dcb.BaudRate) : B38400;
  if (dcb.ByteSize < 5 || dcb.ByteSize > 8 || (dcb.StopBits != 1 && dcb.StopBits != 2)) return false;
  static constexpr tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
  // CIBAUD clear: the input speed is the output speed, also after one set as a number.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL | CIBAUD);
  t.c_cflag |= sizes[dcb.ByteSize - 5] | CLOCAL | CREAD;
  if (dcb.Parity != TParity::None) t.c_cflag |= PARENB;
  if (dcb.Parity == TParity::Odd) t.c_cflag |= PARODD;
  if (dcb.StopBits == 2) t.c_cflag |= CSTOPB;
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  if (dcb.Flow == TFlowControl::RtsCts) t.c_cflag |= CRTSCTS;
  if (dcb.Flow == TFlowControl::XonXoff) t.c_iflag |= IXON | IXOFF;
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
  return true;
}

int TTermiosComm::SetCommState(const DCB& dcb) {
  TPort* port = Find(dcb.Id);
  if (!port || (!port->Fd.Valid() && !port->Waiting)) return -1;
  // The port's own speed and flow control, where the port map sets them, win over the definition's.
  DCB effective = dcb;
  if (const uint32_t speed = Map.Speeds[dcb.Id]) effective.BaudRate = speed;
  effective.Flow = Map.Flows[dcb.Id].value_or(dcb.Flow);
  if (!port->Fd.Valid()) {
    // Waiting for the device: the settings it gets when it is back, if a tty can take them.
    termios t{};
    if (!LineSettingsToTermios(effective, t)) return -1;
  } else if (!ApplyLine(port->Fd.Get(), effective)) {
    return -1;
  }
  port->Line = effective;
  return 0;
}

int TTermiosComm::ReadComm(int id, Byte* buffer, int count) {
  TPort* port = Find(id);
  if (!port || !buffer || count <= 0) return 0;
  return static_cast<int>(port->Rx.Pop(buffer, static_cast<std::size_t>(count)));
}

int TTermiosComm::WriteComm(int id, const Byte* buffer, int count) {
  TPort* port = Find(id);
  if (!port || !port->Fd.Valid() || !buffer || count <= 0) return 0;
  PumpTransmit(id);
  if (!port->Fd.Valid()) return 0;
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
  if (!port || !port->Fd.Valid()) return -1;
  if (function == SETBREAK || function == CLRBREAK) {
    // Held and let go by the caller's clock, so that nothing waits here for the break's length.
    if (::ioctl(port->Fd.Get(), function == SETBREAK ? TIOCSBRK : TIOCCBRK) != 0)
      return errno == ENOTTY || errno == EINVAL ? 0 : -1;
    return 0;
  }
  unsigned long request;
  if (function == SETDTR)
    request = TIOCMBIS;
  else if (function == CLRDTR)
    request = TIOCMBIC;
  else
    return -1;
  int bits = TIOCM_DTR;
  if (::ioctl(port->Fd.Get(), request, &bits) != 0) {
    // A pseudo-terminal has no modem lines; that is not a failure of the command.
    if (errno == ENOTTY || errno == EINVAL) return 0;
    return -1;
  }
  return 0;
}

int TTermiosComm::CloseComm(int id) {
  TPort* port = Find(id);
  if (!port) return -1;
  TNameRecord& record = Records[static_cast<std::size_t>(id)];
  record.EndedGone = port->Gone || port->Waiting;
  record.LostAtEnd = LostBytes(*port);
  if (port->Fd.Valid()) {
    // The device as it was found, except HUPCL: clear, so this close leaves DTR as it is.
    termios back = port->Found;
    back.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
    (void)::tcsetattr(port->Fd.Get(), TCSANOW, &back);
    // Leave the device openable by others; the flock goes with the descriptor.
    (void)::ioctl(port->Fd.Get(), TIOCNXCL);
    port->Fd.Reset();
  }
  Ports[static_cast<std::size_t>(id)].reset();  // and the lock file with it
  return 0;
}

int TTermiosComm::Descriptor(int id) const {
  TPort* port = Find(id);
  if (!port) return -1;
  return port->Waiting ? port->Watch.Get() : port->Fd.Get();
}

bool TTermiosComm::WantsRead(int id) const {
  TPort* port = Find(id);
  return port && ((port->Fd.Valid() && port->Rx.Room() > 0) || port->Waiting);
}

bool TTermiosComm::WantsWrite(int id) const {
  TPort* port = Find(id);
  return port && port->Fd.Valid() && !port->Tx.Empty();
}

void TTermiosComm::LetGo(int id, TPort& port) {
  LostBytes(port);  // the last count, while the device can still be asked
  if (port.Fd.Valid()) (void)::ioctl(port.Fd.Get(), TIOCNXCL);
  port.Fd.Reset();
  // The device is no longer held: a new one in its place must be free to open.
  port.Lock.Release();
  const auto index = static_cast<std::size_t>(id);
  // A pseudo-terminal named by its own path never comes back: its number goes to the next one
  // made, another program's.
  const bool pseudoTerminal = Map.Devices[index].rfind("/dev/pts/", 0) == 0;
  if (!Map.NoReconnect[index] && !pseudoTerminal)
    port.Watch = TUniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!port.Watch.Valid()) {
    port.Gone = true;
    port.Tx.Clear();
    return;
  }
  // The transmit queue keeps what no device has taken yet: it goes to the device that comes back.
  // No try now: the device just went, and a node still there that hangs up at once would make the
  // loop spin. A device that is back already is seen by the watch on its node.
  port.Waiting = true;
  port.WaitError = {};
  port.Traces = {};
  WatchForDevice(id, port);
}

void TTermiosComm::WatchForDevice(int id, TPort& port) const {
  namespace fs = std::filesystem;
  const int watch = port.Watch.Get();
  const std::string& path = Map.Devices[static_cast<std::size_t>(id)];
  const fs::path device(path);
  WatchFolder(watch, device.parent_path());
  // A /dev/serial/by-id link comes after the node it names; its target's folder too, so either wakes.
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    std::error_code ec;
    fs::path target = fs::read_symlink(device, ec);
    if (!ec) WatchFolder(watch, target.is_relative() ? device.parent_path() / target : target);
  }
  // A node that is there, held by another program: its close is the wake, and the lock file's
  // removal for one that takes only a lock file.
  port.NodeWatch = ::inotify_add_watch(watch, path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_ATTRIB);
  if (port.LockWatch < 0 && !Options.LockDir.empty())
    port.LockWatch =
        ::inotify_add_watch(watch, Options.LockDir.c_str(), IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR);
}

bool TTermiosComm::SomethingChanged(int id, TPort& port) {
  bool changed = false;
  std::vector<std::string> lockNames;
  bool namesKnown = false;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(port.Watch.Get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof(inotify_event);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
      if (event.wd == port.NodeWatch && (event.mask & IN_CLOSE) && port.Traces.ClosedDevice) {
        port.Traces.ClosedDevice = false;  // the close of the last try
        continue;
      }
      if (event.wd == port.LockWatch && event.wd >= 0) {
        // Only the lock of this device matters, and only when another program let it go.
        if (!namesKnown) {
          lockNames = TUucpLock::LockNames(Map.Devices[static_cast<std::size_t>(id)]);
          namesKnown = true;
        }
        const std::string removed = event.len ? std::string(name) : std::string();
        if (std::find(lockNames.begin(), lockNames.end(), removed) == lockNames.end()) continue;
        if (port.Traces.ReleasedLock) continue;  // the last try's own
      }
      changed = true;
    }
  }
  port.Traces = {};
  return changed;
}

void TTermiosComm::TryReopen(int id, TPort& port) {
  const std::string& path = Map.Devices[static_cast<std::size_t>(id)];
  // What a try sees of another program (a lock let go meanwhile) is tried again at once; a few
  // times at most, so that a busy folder cannot hold the loop.
  for (int tries = 0; tries < 4; ++tries) {
    WatchForDevice(id, port);  // the folders there are now, before the look
    TUniqueFd device;
    termios found{};
    TUucpLock lock;
    TOpenError why;
    TOwnTraces traces;
    if (OpenDevice(path, device, found, lock, why, traces)) {
      const int fd = device.Get();
      port.Fd = std::move(device);
      port.Found = found;
      port.Lock = std::move(lock);
      port.LostBefore = port.Lost;
      port.OverrunsAtOpen = Overruns(fd);
      // The line as it was set; a device that cannot take it stays open at what it has.
      if (port.Line && !ApplyLine(fd, *port.Line)) port.Line.reset();
      port.Waiting = false;
      port.Watch.Reset();
      port.NodeWatch = port.LockWatch = -1;
      port.WaitError = {};
      port.Traces = {};
      return;
    }
    port.WaitError = std::move(why);
    port.Traces = traces;
    if (!SomethingChanged(id, port)) return;
  }
}

void TTermiosComm::PumpReceive(int id) {
  TPort* port = Find(id);
  if (port && port->Waiting) {
    if (SomethingChanged(id, *port)) TryReopen(id, *port);
    return;
  }
  if (!port || !port->Fd.Valid()) return;
  // Only what the queue has room for: the rest waits in the device, so nothing is dropped. That is
  // also the bound on the work of one call.
  Byte chunk[16384];
  for (std::size_t taken = 0; port->Rx.Room() > 0;) {
    ssize_t n = ::read(port->Fd.Get(), chunk, std::min(sizeof chunk, port->Rx.Room()));
    if (n > 0) {
      port->Rx.Push(chunk, static_cast<std::size_t>(n));
      taken += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Nothing to read: if the device reports a hang-up all the same, let it go, or the event loop
      // would be woken by it for ever.
      if (taken == 0 && HungUp(port->Fd.Get())) LetGo(id, *port);
      return;
    }
    // A read of 0 is an end only if the device really hung up (someone may have set VMIN to 0).
    if (n == 0 && !HungUp(port->Fd.Get())) return;
    LetGo(id, *port);
    return;
  }
}

void TTermiosComm::PumpTransmit(int id) {
  TPort* port = Find(id);
  if (!port || !port->Fd.Valid()) return;
  while (!port->Tx.Empty()) {
    std::size_t n = 0;
    const Byte* front = port->Tx.Front(n);
    ssize_t written = ::write(port->Fd.Get(), front, n);
    if (written > 0) {
      port->Tx.Drop(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written == 0 || errno == EAGAIN || errno == EWOULDBLOCK) return;
    LetGo(id, *port);
    return;
  }
}

std::size_t TTermiosComm::TransmitCapacity(int id) const {
  TPort* port = Find(id);
  return port ? port->Tx.Capacity() : 0;
}

void TTermiosComm::PurgeTransmit(int id) {
  TPort* port = Find(id);
  if (!port) return;
  port->Tx.Clear();
  if (port->Fd.Valid()) (void)::tcflush(port->Fd.Get(), TCOFLUSH);
}

bool TTermiosComm::DeviceGone(int id) const {
  TPort* port = Find(id);
  return port && port->Gone;
}

uint64_t TTermiosComm::LostBytes(const TPort& port) const {
  if (port.OverrunsAtOpen && port.Fd.Valid())
    if (auto now = Overruns(port.Fd.Get()); now && *now >= *port.OverrunsAtOpen)
      port.Lost = port.LostBefore + (*now - *port.OverrunsAtOpen);
  return port.Lost;
}

uint32_t TTermiosComm::MappedSpeed(std::string_view name) const {
  const int index = PortIndexFromName(name);
  return index < 0 ? 0 : Map.Speeds[static_cast<std::size_t>(index)];
}

void TTermiosComm::DropMappedSpeed(std::string_view name) {
  if (const int index = PortIndexFromName(name); index >= 0) Map.Speeds[static_cast<std::size_t>(index)] = 0;
}

TPortCondition TTermiosComm::PortCondition(std::string_view name) const {
  const int index = PortIndexFromName(name);
  if (index < 0) return {};
  const TNameRecord& record = Records[static_cast<std::size_t>(index)];
  TPortCondition c;
  c.Device = Map.Devices[static_cast<std::size_t>(index)];
  c.OpenAttempts = record.Attempts;
  if (const TPort* port = Find(index)) {
    c.State = port->Gone ? TPortState::Gone : port->Waiting ? TPortState::Waiting : TPortState::Open;
    if (port->Waiting) c.Error = port->WaitError;
    c.Line = port->Line;
    c.LostBytes = LostBytes(*port);
  } else if (record.Error.Failure != TOpenFailure::None) {
    c.State = TPortState::OpenFailed;
    c.Error = record.Error;
  } else if (record.EndedGone) {
    c.State = TPortState::Gone;
    c.LostBytes = record.LostAtEnd;
  }
  return c;
}

}  // namespace tavlin

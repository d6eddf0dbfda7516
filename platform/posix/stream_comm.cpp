/*
 * Runs up to four ports, each over a program's pseudo-terminal or a network link, for a caller
 * that watches Descriptor and then pumps. PumpReceive moves arriving bytes into a port's In, from
 * which ReadComm takes them; WriteComm hands bytes the other way, to Out, the link's queue or the
 * modem. A link's socket and timer share one epoll set, which SyncLink brings up to date after
 * steps that may change either. A port that ends stays in place, marked Gone, so its input can be
 * drained until CloseComm frees it, while Records and Terminals last into the next open.
 */
#include "platform/posix/stream_comm.h"

#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "core/emulation.h"
#include "platform/comm_definition.h"
#include "platform/line_address.h"
#include "platform/lines/hayes_modem.h"
#include "platform/posix/child_process.h"
#include "platform/posix/network_link.h"

namespace tavlin {

using TClock = std::chrono::steady_clock;

struct TStreamComm::TPort {
  std::size_t Index = 0;
  TLineAddress Address;
  // An exec: line: the program on its pseudo-terminal, and what waits to go to it.
  std::unique_ptr<TChildProcess> Program;
  std::string Out;
  // A telnet://, tcp:// or modem:// line: the connection (the modem's call), the modem, and what the
  // event loop watches for them: an epoll set of the link's descriptor and a timer for what is due
  // (the modem's guard times, a reconnect, a keep-alive).
  std::unique_ptr<TNetworkLink> Link;
  std::unique_ptr<THayesModem> Modem;
  TUniqueFd Epoll, Timer;
  // The link's descriptor as last put in the epoll set, -1 for none, so that SyncLink can take out
  // the old one when it changes.
  mutable int Watched = -1;
  // Set only while a lost link waits to be opened again: SyncLink counts it into the timer and
  // PumpNetwork acts on it.
  std::optional<TClock::time_point> ReconnectAt;

  std::string In;  // received, not yet read; read from InStart on
  // Reads move this on instead of erasing, so small reads do not shift the whole buffer each time.
  std::size_t InStart = 0;
  std::size_t TransmitRoom = DefaultTransmitRoom;
  // Set by End and cleared only by Reconnect. A gone port takes no writes but still gives what it
  // received.
  bool Gone = false;
  std::string State = "connecting";
  std::optional<DCB> Line;

  std::size_t Waiting() const { return In.size() - InStart; }
  std::size_t Pending() const { return Link ? Link->Pending() : Out.size(); }
  // Erases the read part only once it is at least half of In, so no more bytes are moved than
  // dropped: of 1000 bytes, 400 read stay where they are, 500 are cut off.
  void Compact() {
    if (InStart > 0 && InStart >= In.size() / 2) {
      In.erase(0, InStart);
      InStart = 0;
    }
  }
};

namespace {

std::string Lowercase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Tenths are cut, not rounded: 2000 ms gives "2 s", 1550 ms gives "1.5 s".
std::string Seconds(std::chrono::milliseconds time) {
  const auto ms = time.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " s";
}

}  // namespace

TStreamComm::TStreamComm(TPortMap map, TStreamOptions options)
    : Map(std::move(map)), Options(std::move(options)) {
  for (std::size_t i = 0; i < Terminals.size(); ++i) {
    Terminals[i] = {Options.TerminalType, Options.Columns, Options.Rows};
    const TPortTerminal& settings = Map.Terminals[i];
    // The options' type and size set above stand unless the port's settings name another
    // emulation, which replaces all three values.
    if (settings.Emulation != TEmulation::Tavlin)
      Terminals[i] = {std::string(TerminalTypeName(settings.Emulation)),
                      static_cast<uint16_t>(settings.Size.Cols), static_cast<uint16_t>(settings.Size.Rows)};
  }
}
TStreamComm::~TStreamComm() = default;

bool TStreamComm::Serves(int index) const {
  if (index < 0 || index >= 4) return false;
  const auto address = ParseLineAddress(Map.Devices[static_cast<std::size_t>(index)]);
  // A malformed address is still ours to refuse with its reason.
  return !address || address->Kind != TLineKind::Device;
}

bool TStreamComm::SetDevice(int index, std::string device, bool mayRunProgram) {
  // An open port runs on its own copy of the address, so a change here would make PortCondition
  // name a device it is not using.
  if (index < 0 || index >= 4 || Ports[static_cast<std::size_t>(index)]) return false;
  const auto address = ParseLineAddress(device);
  if (!address || address->Kind == TLineKind::Device) return false;
  Map.Devices[static_cast<std::size_t>(index)] = std::move(device);
  Options.MayRunProgram[static_cast<std::size_t>(index)] = mayRunProgram;
  return true;
}

// Null both for an id out of range and for a port that is not open, so callers need one test for
// the two.
TStreamComm::TPort* TStreamComm::Find(int id) const {
  if (id < 0 || id >= 4) return nullptr;
  return Ports[static_cast<std::size_t>(id)].get();
}

// The port is built in a local pointer and moved into Ports only at the end, so a failure on the
// way frees what was made and leaves the slot empty. The reason then stays in the name's record,
// where PortCondition finds it.
int TStreamComm::OpenComm(std::string_view name, std::size_t, std::size_t outQueue) {
  const int index = PortIndexFromName(name);
  if (index < 0 || Ports[static_cast<std::size_t>(index)]) return -1;
  TNameRecord& record = Records[static_cast<std::size_t>(index)];
  ++record.Attempts;
  std::string why;
  const auto address = ParseLineAddress(Map.Devices[static_cast<std::size_t>(index)], &why);
  if (!address || address->Kind == TLineKind::Device) {
    record.Error = {TOpenFailure::Other, 0, "", address ? "not a network line" : why};
    return -1;
  }
  record.Error = {};
  record.EndState.clear();
  auto port = std::make_unique<TPort>();
  port->Index = static_cast<std::size_t>(index);
  port->Address = *address;
  port->TransmitRoom = std::max(outQueue, DefaultTransmitRoom);
  if (address->Kind == TLineKind::Program) {
    // Tested before anything is started. SetDevice sets the flag together with the device, so
    // leave given for one address does not pass to the next.
    if (!Options.MayRunProgram[port->Index]) {
      record.Error = {
          TOpenFailure::Other, 0, "",
          "refused: a program to run is taken only from the command line or a settings file only you "
          "can write"};
      return -1;
    }
    TChildStart start;
    start.Argv = address->Argv;
    const TFarTerminal& terminal = Terminals[port->Index];
    // Types are kept as telnet hosts are told them, such as XTERM-256COLOR, but terminfo names are
    // case-sensitive and in lower case: TERM becomes xterm-256color.
    start.Environment = {{"TERM", Lowercase(terminal.Type)}};
    start.OnPseudoTerminal = true;
    start.Columns = terminal.Columns;
    start.Rows = terminal.Rows;
    port->Program = std::make_unique<TChildProcess>();
    std::string failure;
    if (!port->Program->Start(start, failure)) {
      record.Error = {TOpenFailure::Other, 0, "", failure};
      return -1;
    }
    port->State = "running";
  } else if (!OpenLink(*port, address->Kind == TLineKind::Modem)) {
    // Only making the epoll set and timer can fail here, hence errno. A host that cannot be
    // reached shows later, when the link is pumped.
    record.Error = {TOpenFailure::Other, 0, "", std::strerror(errno)};
    return -1;
  }
  Ports[static_cast<std::size_t>(index)] = std::move(port);
  return index;
}

int TStreamComm::BuildCommDCB(std::string_view definition, DCB& dcb) {
  return ParseCommDefinition(definition, dcb);
}

int TStreamComm::SetCommState(const DCB& dcb) {
  TPort* port = Find(dcb.Id);
  if (!port) return -1;
  port->Line = dcb;
  return 0;
}

// The order counts: SyncLink at the end needs the epoll set, the timer and the link, and the modem
// is built on the link.
bool TStreamComm::OpenLink(TPort& port, bool modem) {
  port.Epoll.Reset(::epoll_create1(EPOLL_CLOEXEC));
  // Non-blocking because PumpLink reads the timer on every pass, fired or not, and would otherwise
  // hang.
  port.Timer.Reset(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  if (!port.Epoll.Valid() || !port.Timer.Valid()) return false;
  epoll_event timer{};
  timer.events = EPOLLIN;
  timer.data.fd = port.Timer.Get();
  if (::epoll_ctl(port.Epoll.Get(), EPOLL_CTL_ADD, port.Timer.Get(), &timer) != 0) return false;
  TNetworkLinkOptions link;
  link.ConnectTimeout = Options.ConnectTimeout;
  const TFarTerminal& terminal = Terminals[port.Index];
  link.TerminalType = terminal.Type;
  link.Columns = terminal.Columns;
  link.Rows = terminal.Rows;
  link.LookUp = Options.LookUpEntry;
  port.Link = std::make_unique<TNetworkLink>(std::move(link));
  if (modem) {
    TModemOptions options;
    options.Identity = "Tavlin internet modem, Hayes compatible";
    options.Guard = Options.ModemGuard;
    // The callback keeps this address for the modem's life. It holds because the TPort is on the
    // heap: moving its unique_ptr into Ports does not move the object.
    TPort* self = &port;
    port.Modem = std::make_unique<THayesModem>([self](std::string_view text) { self->In.append(text); },
                                               *port.Link, std::move(options));
    port.Modem->Start(THayesClock::now());
  } else {
    port.Link->Open(port.Address);
  }
  SyncLink(port);
  return true;
}

void TStreamComm::SyncLink(TPort& port) const {
  const int fd = port.Link->Descriptor();
  epoll_event watch{};
  // Room to write is watched only while a connected link has bytes queued. The set is
  // level-triggered, so an idle writable socket would wake the loop without end.
  watch.events = EPOLLIN | (port.Link->Pending() && port.Link->Connected() ? EPOLLOUT : 0u);
  watch.data.fd = fd;
  // The result is ignored, as a descriptor the link has closed may have left the set already.
  if (fd != port.Watched && port.Watched >= 0)
    ::epoll_ctl(port.Epoll.Get(), EPOLL_CTL_DEL, port.Watched, nullptr);
  // A descriptor closed and made again under the same number has left the set: add it anew.
  if (fd >= 0 && (fd != port.Watched || ::epoll_ctl(port.Epoll.Get(), EPOLL_CTL_MOD, fd, &watch) != 0))
    ::epoll_ctl(port.Epoll.Get(), EPOLL_CTL_ADD, fd, &watch);
  port.Watched = fd;

  // What is due next: the modem's guard time, a reconnect, a keep-alive.
  std::optional<TClock::time_point> due;
  // Keeps the earliest time offered. With none, due stays empty and the zeroed timer below disarms
  // the descriptor.
  auto sooner = [&due](TClock::time_point t) { due = due ? std::min(*due, t) : t; };
  if (port.Modem) {
    if (const auto deadline = port.Modem->Deadline()) sooner(*deadline);
  }
  if (port.ReconnectAt) sooner(*port.ReconnectAt);
  const auto keepAlive = Options.KeepAlive[port.Index];
  if (keepAlive.count() > 0 && port.Link->Connected()) sooner(port.Link->LastTraffic() + keepAlive);
  itimerspec timer{};
  if (due) {
    // A time already past becomes one microsecond, since zero would disarm the timer and the
    // overdue work would not wake the loop. With 1500 ms left, the fields are 1 s and 500000000
    // ns.
    const auto left = std::max(*due - TClock::now(), TClock::duration(std::chrono::microseconds(1)));
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    timer.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
    timer.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
  }
  ::timerfd_settime(port.Timer.Get(), 0, &timer, nullptr);

  // Without a modem, the steps that change the state write its text themselves; a modem's is
  // derived afresh on each sync.
  if (!port.Modem) return;
  switch (port.Modem->State()) {
    case THayesModem::TState::Dialing: port.State = "dialling " + port.Link->Target(); break;
    case THayesModem::TState::Online:
    case THayesModem::TState::Held: port.State = "connected to " + port.Link->Target(); break;
    default: port.State = "on hook"; break;
  }
}

// In is left alone for ReadComm to drain. The reconnect time is cleared before SyncLink, which
// would otherwise arm the timer for it.
void TStreamComm::End(TPort& port, std::string why) {
  port.Gone = true;
  port.State = std::move(why);
  port.ReconnectAt.reset();
  if (port.Link) {
    port.Link->HangUp();
    SyncLink(port);
  }
  if (port.Program) port.Program->Poll();
}

// While a reconnect is due the port is not Gone, so writes go on being queued, and State tells
// both facts, as in "refused, again in 5 s". The timer is armed by the SyncLink that ends
// PumpLink.
void TStreamComm::Lost(TPort& port) {
  const auto again = Options.Reconnect[port.Index];
  if (again.count() <= 0) return End(port, port.Link->Failure());
  port.ReconnectAt = TClock::now() + again;
  port.State = port.Link->Failure() + ", again in " + Seconds(again);
}

void TStreamComm::PumpLink(TPort& port) {
  uint64_t expirations;
  // Reading clears the expiry, which would otherwise keep the epoll set readable. The count is not
  // needed, and a failed read only means that the timer has not fired.
  [[maybe_unused]] const ssize_t n = ::read(port.Timer.Get(), &expirations, sizeof expirations);
  port.Compact();
  if (port.Modem) {
    PumpModem(port);
  } else {
    PumpNetwork(port);
  }
  // Comes after the pump so that bytes queued while the line was connecting go out in the same
  // pass that connects it; SyncLink then watches for room if some remain.
  port.Link->Flush();
  SyncLink(port);
}

// The far end's bytes to the terminal as they come, then whatever is due of the modem.
void TStreamComm::PumpModem(TPort& port) {
  bool alive = true;
  // With In full nothing is read and alive stays true, so a close by the host is noticed only
  // after ReadComm has made room.
  if (port.Waiting() < Options.ReceiveRoom)
    alive = port.Link->Pump(port.In, Options.ReceiveRoom - port.Waiting());
  port.Modem->Tick(THayesClock::now());
  // Told last, so that what the modem says of it lands in In behind the host's final bytes.
  if (!alive) port.Modem->CarrierLost();
}

void TStreamComm::PumpNetwork(TPort& port) {
  TNetworkLink& link = *port.Link;
  // A connection made in this pass goes on to the read below, so early data need not wait for
  // another wake-up.
  if (link.Connecting()) {
    switch (link.Progress(TClock::now())) {
      case IHayesCall::TProgress::Dialing: break;
      case IHayesCall::TProgress::Connected: port.State = "connected"; break;
      default: Lost(port); return;
    }
  }
  if (link.Connected() && port.Waiting() < Options.ReceiveRoom &&
      !link.Pump(port.In, Options.ReceiveRoom - port.Waiting()))
    return Lost(port);
  const auto now = TClock::now();
  const auto keepAlive = Options.KeepAlive[port.Index];
  // SyncLink sets the timer from the same LastTraffic, so the wake-up and this test agree on when
  // the interval is over.
  if (link.Connected() && keepAlive.count() > 0 && now - link.LastTraffic() >= keepAlive) link.KeepAlive();
  if (port.ReconnectAt && now >= *port.ReconnectAt) {
    // Cleared before Open so that one wait opens the line once; how the attempt went is learnt
    // from Progress in later passes.
    port.ReconnectAt.reset();
    port.State = "connecting";
    link.Open(port.Address);
  }
}

void TStreamComm::PumpProgram(TPort& port) {
  char buffer[65536];
  while (port.Waiting() < Options.ReceiveRoom) {
    // Capped by the room left: with 1048576 allowed and 1000000 waiting, at most 48576 bytes are
    // read, not a full buffer.
    const std::size_t want = std::min(sizeof buffer, Options.ReceiveRoom - port.Waiting());
    const ssize_t n = ::read(port.Program->Input(), buffer, want);
    if (n > 0) {
      port.Compact();
      port.In.append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    // A pseudo-terminal whose program has ended reads as EIO.
    if (n == 0 || (n < 0 && errno == EIO)) {
      End(port, "the program ended");
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      End(port, std::strerror(errno));
    }
    // After EAGAIN or EINTR the port is intact, and the next pump carries on from here.
    break;
  }
}

void TStreamComm::PumpReceive(int id) {
  TPort* port = Find(id);
  if (!port || port->Gone) return;
  if (port->Link) return PumpLink(*port);
  PumpProgram(*port);
  // PumpProgram may just have ended the port, so Gone is tested again before writing.
  if (!port->Out.empty() && !port->Gone) PumpTransmit(id);
}

void TStreamComm::PumpTransmit(int id) {
  TPort* port = Find(id);
  if (!port || port->Gone) return;
  if (port->Link) {
    port->Link->Flush();
    SyncLink(*port);
    return;
  }
  while (!port->Out.empty()) {
    // A pseudo-terminal is one descriptor for both directions, so Input serves for writing too.
    const ssize_t n = ::write(port->Program->Input(), port->Out.data(), port->Out.size());
    if (n > 0) {
      // A short write keeps the rest at the front of Out; while any remains, WantsWrite asks the
      // caller to watch for room.
      port->Out.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) End(*port, std::strerror(errno));
    break;
  }
}

int TStreamComm::ReadComm(int id, Byte* buffer, int count) {
  TPort* port = Find(id);
  if (!port || count <= 0) return 0;
  const std::size_t n = std::min(static_cast<std::size_t>(count), port->Waiting());
  std::memcpy(buffer, port->In.data() + port->InStart, n);
  port->InStart += n;
  // Starting over once all is read spares Compact any work when the reader keeps up.
  if (port->InStart == port->In.size()) {
    port->In.clear();
    port->InStart = 0;
  }
  return static_cast<int>(n);
}

int TStreamComm::WriteComm(int id, const Byte* buffer, int count) {
  TPort* port = Find(id);
  if (!port || port->Gone || count <= 0) return 0;
  // Pending can exceed the room, since a modem takes a whole buffer when any room is left, and the
  // unsigned difference would then wrap to a huge number. With 4096 allowed and 4090 pending, a
  // write of 100 takes 6 bytes on a tcp line but all 100 through a modem.
  const std::size_t room = port->TransmitRoom > port->Pending() ? port->TransmitRoom - port->Pending() : 0;
  if (port->Modem) {
    // Typed bytes go to the modem, which sends them on in a call; they wait while the call's queue
    // is full, as a line held by flow control would make them.
    if (room == 0) return 0;
    port->Modem->Receive({reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count)},
                         THayesClock::now());
    port->Link->Flush();
    SyncLink(*port);
    return count;
  }
  const std::size_t n = std::min(static_cast<std::size_t>(count), room);
  const std::string_view bytes(reinterpret_cast<const char*>(buffer), n);
  if (port->Link) {
    // While the line connects, or waits to connect again, they wait in the queue.
    port->Link->Queue(bytes);
    SyncLink(*port);
  } else {
    port->Out.append(bytes);
    // Tried at once instead of waiting for the loop. The count returned is what Out accepted, even
    // if less has gone.
    PumpTransmit(id);
  }
  return static_cast<int>(n);
}

// Pumps before counting, so a caller that only polls the status still sees new input, and a port
// that ends in the pump still reports what is left to read.
int TStreamComm::GetCommError(int id, COMSTAT* status) {
  PumpReceive(id);
  TPort* port = Find(id);
  if (status) {
    status->cbInQue = port ? static_cast<uint32_t>(port->Waiting()) : 0;
    status->cbOutQue = port ? static_cast<uint32_t>(port->Pending()) : 0;
  }
  return 0;
}

// The modem is tested before the general CLRDTR case because it handles the drop itself and its
// port stays open, while any other line ends. Functions without a meaning here change nothing and
// still return 0.
int TStreamComm::EscapeCommFunction(int id, int function) {
  TPort* port = Find(id);
  if (!port) return -1;
  if (function == SETBREAK && port->Link && !port->Modem) {
    // Telnet's BREAK; a tcp line or a program has no way to carry one.
    port->Link->Break();
    SyncLink(*port);
  } else if (function == CLRDTR && port->Modem) {
    port->Modem->DropDtr();
    SyncLink(*port);
  } else if (function == CLRDTR && !port->Gone) {
    // End does not stop a program, so that is done first.
    if (port->Program) port->Program->Stop();
    End(*port, "hung up");
  }
  return 0;
}

int TStreamComm::CloseComm(int id) {
  TPort* port = Find(id);
  if (!port) return -1;
  // Saved before the port is destroyed; LineState gives this text until the next open.
  Records[static_cast<std::size_t>(id)].EndState = port->State;
  Ports[static_cast<std::size_t>(id)].reset();
  return 0;
}

bool TStreamComm::Reconnect(int id) {
  TPort* port = Find(id);
  if (!port || !port->Link || port->Modem) return false;
  port->Gone = false;
  // Otherwise the wait still pending would open the line a second time.
  port->ReconnectAt.reset();
  port->State = "connecting";
  port->Link->Open(port->Address);
  SyncLink(*port);
  return true;
}

int TStreamComm::Descriptor(int id) const {
  const TPort* port = Find(id);
  if (!port || port->Gone) return -1;
  // An epoll set can itself be polled: it reads as ready when the socket or the timer is. The
  // caller thus keeps one number while the link's sockets come and go.
  return port->Link ? port->Epoll.Get() : port->Program->Input();
}

bool TStreamComm::WantsRead(int id) const {
  const TPort* port = Find(id);
  // Descriptor comes first because it gives -1 for a port that is not open, which keeps the null
  // pointer from being followed.
  return Descriptor(id) >= 0 && port->Waiting() < Options.ReceiveRoom;
}

bool TStreamComm::WantsWrite(int id) const {
  // A link's writes wake its epoll set; only a program's pseudo-terminal is watched for them.
  const TPort* port = Find(id);
  return port && !port->Link && !port->Gone && !port->Out.empty();
}

std::size_t TStreamComm::TransmitCapacity(int id) const {
  const TPort* port = Find(id);
  return port ? port->TransmitRoom : 0;
}

void TStreamComm::PurgeTransmit(int id) {
  TPort* port = Find(id);
  if (!port || port->Modem) return;
  if (port->Link) {
    // The set may still watch for room to write; the wake-up this causes runs PumpLink, whose
    // SyncLink drops the watch.
    port->Link->Purge();
  } else {
    port->Out.clear();
  }
}

bool TStreamComm::HasModem(int id) const {
  const TPort* port = Find(id);
  return port && port->Modem;
}

bool TStreamComm::DeviceGone(int id) const {
  const TPort* port = Find(id);
  return port && port->Gone;
}

TPortCondition TStreamComm::PortCondition(std::string_view name) const {
  TPortCondition c;
  const int index = PortIndexFromName(name);
  if (index < 0) return c;
  c.Device = Map.Devices[static_cast<std::size_t>(index)];
  const TNameRecord& record = Records[static_cast<std::size_t>(index)];
  c.OpenAttempts = record.Attempts;
  if (const TPort* port = Ports[static_cast<std::size_t>(index)].get()) {
    // Line settings mean nothing here: the state of the link says more.
    c.State = port->Gone ? TPortState::Gone : TPortState::Open;
    c.Link = port->State;
  } else if (record.Error.Failure != TOpenFailure::None) {
    c.State = TPortState::OpenFailed;
    c.Error = record.Error;
  }
  // A closed port whose last open did not fail leaves here with the default State.
  return c;
}

std::string TStreamComm::LineState(std::string_view name) const {
  const int index = PortIndexFromName(name);
  if (index < 0) return "";
  if (const TPort* port = Ports[static_cast<std::size_t>(index)].get()) return port->State;
  return Records[static_cast<std::size_t>(index)].EndState;
}

void TStreamComm::SetTerminal(int id, std::string_view type, int cols, int rows) {
  if (id < 0 || id >= 4) return;
  TFarTerminal& terminal = Terminals[static_cast<std::size_t>(id)];
  // An empty type fails this test, which Resize relies on to change sizes and keep each type.
  const bool printable =
      !type.empty() && std::all_of(type.begin(), type.end(), [](char c) { return c > ' ' && c < 0x7F; });
  if (printable) terminal.Type = std::string(type);
  auto side = [](int value, uint16_t kept) {
    // Tested as an int before narrowing, since 65616 would otherwise wrap to 80.
    return value >= 1 && value <= 65535 ? static_cast<uint16_t>(value) : kept;
  };
  terminal.Columns = side(cols, terminal.Columns);
  terminal.Rows = side(rows, terminal.Rows);
  TPort* port = Find(id);
  if (!port) return;
  if (port->Program) port->Program->Resize(terminal.Columns, terminal.Rows);
  if (port->Link) {
    port->Link->SetTerminalType(terminal.Type);
    port->Link->Resize(terminal.Columns, terminal.Rows);
    // The new size may have queued a message to the host, which SyncLink has the loop send.
    SyncLink(*port);
  }
}

void TStreamComm::Resize(uint16_t columns, uint16_t rows) {
  Options.Columns = columns;
  Options.Rows = rows;
  // Closed ports are included, so their next open starts with the new size, even where the first
  // one came from the map.
  for (int id = 0; id < 4; ++id) SetTerminal(id, "", columns, rows);
}

}  // namespace tavlin

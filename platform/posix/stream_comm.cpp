#include "platform/posix/stream_comm.h"

#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/comm_definition.h"
#include "platform/line_address.h"
#include "platform/lines/hayes_modem.h"
#include "platform/lines/telnet_protocol.h"
#include "platform/posix/child_process.h"
#include "platform/posix/internet_call.h"
#include "platform/posix/tcp_connect.h"

namespace tavlin {

struct TStreamComm::TPort {
  TLineAddress Address;
  std::unique_ptr<TTcpConnect> Connect;    // while connecting
  TUniqueFd Socket;                        // once connected, until the connection ends
  std::unique_ptr<TChildProcess> Program;  // an exec: line, until it is closed
  // A modem:// line: the modem, its call, and what the event loop watches for both (an epoll set
  // of the call's descriptor and a timer for the modem's guard times).
  std::unique_ptr<TInternetCall> Call;
  std::unique_ptr<THayesModem> Modem;
  TUniqueFd Epoll, Timer;
  mutable int Watched = -1;
  std::optional<TTelnetProtocol> Telnet;
  std::string In;  // received, not yet read; read from InStart on
  std::size_t InStart = 0;
  std::string Out;  // to be sent, already in the line's form
  std::size_t TransmitRoom = DefaultTransmitRoom;
  bool Gone = false;
  std::string State = "connecting";
  std::optional<DCB> Line;

  std::size_t Waiting() const { return In.size() - InStart; }
  // The descriptor bytes go in and out by, once the line is up; -1 while connecting and once gone.
  int Io() const {
    if (Gone) return -1;
    if (Modem) return Epoll.Get();
    return Program ? Program->Input() : Socket.Get();
  }
};

namespace {

std::string Lowercase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

TStreamComm::TStreamComm(TPortMap map, TStreamOptions options)
    : Map(std::move(map)), Options(std::move(options)) {}
TStreamComm::~TStreamComm() = default;

bool TStreamComm::Serves(int index) const {
  if (index < 0 || index >= 4) return false;
  const auto address = ParseLineAddress(Map.Devices[static_cast<std::size_t>(index)]);
  // A malformed address is still ours to refuse with its reason.
  return !address || address->Kind != TLineKind::Device;
}

TStreamComm::TPort* TStreamComm::Find(int id) const {
  if (id < 0 || id >= 4) return nullptr;
  return Ports[static_cast<std::size_t>(id)].get();
}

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
  port->Address = *address;
  port->TransmitRoom = std::max(outQueue, DefaultTransmitRoom);
  if (address->Kind == TLineKind::Modem) {
    if (!OpenModem(*port)) {
      record.Error = {TOpenFailure::Other, 0, "", std::strerror(errno)};
      return -1;
    }
  } else if (address->Kind == TLineKind::Program) {
    if (!Options.MayRunProgram[static_cast<std::size_t>(index)]) {
      record.Error = {
          TOpenFailure::Other, 0, "",
          "refused: a program to run is taken only from the command line or a settings file only you "
          "can write"};
      return -1;
    }
    TChildStart start;
    start.Argv = address->Argv;
    start.Environment = {{"TERM", Lowercase(Options.TerminalType)}};
    start.OnPseudoTerminal = true;
    start.Columns = Options.Columns;
    start.Rows = Options.Rows;
    port->Program = std::make_unique<TChildProcess>();
    std::string failure;
    if (!port->Program->Start(start, failure)) {
      record.Error = {TOpenFailure::Other, 0, "", failure};
      return -1;
    }
    port->State = "running";
  } else {
    if (address->Kind == TLineKind::Telnet)
      port->Telnet.emplace(Options.TerminalType, Options.Columns, Options.Rows);
    port->Connect = std::make_unique<TTcpConnect>(address->Host, address->Port, Options.ConnectTimeout);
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

bool TStreamComm::OpenModem(TPort& port) {
  port.Epoll.Reset(::epoll_create1(EPOLL_CLOEXEC));
  port.Timer.Reset(::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC));
  if (!port.Epoll.Valid() || !port.Timer.Valid()) return false;
  epoll_event timer{};
  timer.events = EPOLLIN;
  timer.data.fd = port.Timer.Get();
  if (::epoll_ctl(port.Epoll.Get(), EPOLL_CTL_ADD, port.Timer.Get(), &timer) != 0) return false;
  TInternetCallOptions call;
  call.ConnectTimeout = Options.ConnectTimeout;
  call.TerminalType = Options.TerminalType;
  call.Columns = Options.Columns;
  call.Rows = Options.Rows;
  call.LookUp = Options.LookUpEntry;
  port.Call = std::make_unique<TInternetCall>(std::move(call));
  TModemOptions modem;
  modem.Identity = "Tavlin internet modem, Hayes compatible";
  modem.Guard = Options.ModemGuard;
  TPort* self = &port;
  port.Modem = std::make_unique<THayesModem>([self](std::string_view text) { self->In.append(text); },
                                             *port.Call, std::move(modem));
  port.Modem->Start(THayesClock::now());
  port.State = "on hook";
  SyncModem(port);
  return true;
}

void TStreamComm::SyncModem(TPort& port) const {
  const int fd = port.Call->Descriptor();
  epoll_event watch{};
  watch.events = EPOLLIN | (port.Call->Pending() ? EPOLLOUT : 0u);
  watch.data.fd = fd;
  if (fd != port.Watched && port.Watched >= 0)
    ::epoll_ctl(port.Epoll.Get(), EPOLL_CTL_DEL, port.Watched, nullptr);
  // A descriptor closed and made again under the same number has left the set: add it anew.
  if (fd >= 0 && (fd != port.Watched || ::epoll_ctl(port.Epoll.Get(), EPOLL_CTL_MOD, fd, &watch) != 0))
    ::epoll_ctl(port.Epoll.Get(), EPOLL_CTL_ADD, fd, &watch);
  port.Watched = fd;

  itimerspec due{};
  if (const auto deadline = port.Modem->Deadline()) {
    const auto left =
        std::max(*deadline - THayesClock::now(), THayesClock::duration(std::chrono::microseconds(1)));
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    due.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
    due.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
  }
  ::timerfd_settime(port.Timer.Get(), 0, &due, nullptr);

  switch (port.Modem->State()) {
    case THayesModem::TState::Dialing: port.State = "dialling " + port.Call->Target(); break;
    case THayesModem::TState::Online:
    case THayesModem::TState::Held: port.State = "connected to " + port.Call->Target(); break;
    default: port.State = "on hook"; break;
  }
}

// The far end's bytes to the terminal as they come, then whatever is due of the modem.
void TStreamComm::PumpModem(TPort& port) {
  uint64_t expirations;
  [[maybe_unused]] const ssize_t n = ::read(port.Timer.Get(), &expirations, sizeof expirations);
  if (port.InStart > 0 && port.InStart >= port.In.size() / 2) {
    port.In.erase(0, port.InStart);
    port.InStart = 0;
  }
  bool alive = true;
  if (port.Waiting() < Options.ReceiveRoom) alive = port.Call->Pump(port.In);
  port.Modem->Tick(THayesClock::now());
  if (!alive) port.Modem->CarrierLost();
  port.Call->Flush();
  SyncModem(port);
}

void TStreamComm::End(TPort& port, std::string why) {
  port.Gone = true;
  port.State = std::move(why);
  port.Connect.reset();
  port.Socket.Reset();
  if (port.Program) port.Program->Poll();
}

// The connection attempt has ended: the line is up, with telnet's offers first in the queue, or gone.
void TStreamComm::Finish(TPort& port) {
  const TConnectState state = port.Connect->State();
  if (state == TConnectState::Connecting) return;
  if (state != TConnectState::Connected) {
    End(port, ConnectStateText(state));
    return;
  }
  port.Socket = port.Connect->TakeSocket();
  port.Connect.reset();
  port.State = "connected";
  if (port.Telnet) {
    std::string offers;
    port.Telnet->Start(offers);
    port.Out.insert(0, offers);
  }
}

void TStreamComm::PumpReceive(int id) {
  TPort* port = Find(id);
  if (!port || port->Gone) return;
  if (port->Modem) return PumpModem(*port);
  if (port->Connect) {
    Finish(*port);
    if (!port->Socket.Valid()) return;
  }
  char buffer[65536];
  while (port->Waiting() < Options.ReceiveRoom) {
    const std::size_t want = std::min(sizeof buffer, Options.ReceiveRoom - port->Waiting());
    const ssize_t n = ::read(port->Io(), buffer, want);
    if (n > 0) {
      if (port->InStart > 0 && port->InStart >= port->In.size() / 2) {
        port->In.erase(0, port->InStart);
        port->InStart = 0;
      }
      if (port->Telnet) {
        port->Telnet->Receive({buffer, static_cast<std::size_t>(n)}, port->In, port->Out);
      } else {
        port->In.append(buffer, static_cast<std::size_t>(n));
      }
      continue;
    }
    // A pseudo-terminal whose program has ended reads as EIO.
    if (n == 0 || (n < 0 && errno == EIO && port->Program)) {
      End(*port, port->Program ? "the program ended" : "closed by the host");
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      End(*port, std::strerror(errno));
    }
    break;
  }
  if (!port->Out.empty() && port->Io() >= 0) PumpTransmit(id);
}

void TStreamComm::PumpTransmit(int id) {
  TPort* port = Find(id);
  if (!port || port->Io() < 0) return;
  if (port->Modem) {
    port->Call->Flush();
    SyncModem(*port);
    return;
  }
  while (!port->Out.empty()) {
    const ssize_t n = port->Program ? ::write(port->Io(), port->Out.data(), port->Out.size())
                                    : ::send(port->Io(), port->Out.data(), port->Out.size(), MSG_NOSIGNAL);
    if (n > 0) {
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
  if (port->InStart == port->In.size()) {
    port->In.clear();
    port->InStart = 0;
  }
  return static_cast<int>(n);
}

int TStreamComm::WriteComm(int id, const Byte* buffer, int count) {
  TPort* port = Find(id);
  if (!port || port->Gone || count <= 0) return 0;
  if (port->Modem) {
    // Typed bytes go to the modem, which sends them on in a call; they wait while the call's queue
    // is full, as a line held by flow control would make them.
    if (port->Call->Pending() >= port->TransmitRoom) return 0;
    port->Modem->Receive({reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count)},
                         THayesClock::now());
    port->Call->Flush();
    SyncModem(*port);
    return count;
  }
  const std::size_t room = port->TransmitRoom > port->Out.size() ? port->TransmitRoom - port->Out.size() : 0;
  const std::size_t n = std::min(static_cast<std::size_t>(count), room);
  const std::string_view bytes(reinterpret_cast<const char*>(buffer), n);
  if (port->Telnet) {
    port->Telnet->Send(bytes, port->Out);
  } else {
    port->Out.append(bytes);
  }
  PumpTransmit(id);
  return static_cast<int>(n);
}

int TStreamComm::GetCommError(int id, COMSTAT* status) {
  PumpReceive(id);
  TPort* port = Find(id);
  if (status) {
    status->cbInQue = port ? static_cast<uint32_t>(port->Waiting()) : 0;
    status->cbOutQue = port ? static_cast<uint32_t>(port->Out.size()) : 0;
  }
  return 0;
}

int TStreamComm::EscapeCommFunction(int id, int function) {
  TPort* port = Find(id);
  if (!port) return -1;
  if (function == CLRDTR && port->Modem) {
    port->Modem->DropDtr();
    SyncModem(*port);
  } else if (function == CLRDTR && !port->Gone) {
    if (port->Program) port->Program->Stop();
    End(*port, "hung up");
  }
  return 0;
}

int TStreamComm::CloseComm(int id) {
  TPort* port = Find(id);
  if (!port) return -1;
  Records[static_cast<std::size_t>(id)].EndState = port->State;
  Ports[static_cast<std::size_t>(id)].reset();
  return 0;
}

int TStreamComm::Descriptor(int id) const {
  const TPort* port = Find(id);
  if (!port || port->Gone) return -1;
  return port->Connect ? port->Connect->WakeDescriptor() : port->Io();
}

bool TStreamComm::WantsRead(int id) const {
  const TPort* port = Find(id);
  return Descriptor(id) >= 0 && (port->Connect || port->Waiting() < Options.ReceiveRoom);
}

bool TStreamComm::WantsWrite(int id) const {
  const TPort* port = Find(id);
  return port && !port->Modem && !port->Connect && port->Io() >= 0 && !port->Out.empty();
}

std::size_t TStreamComm::TransmitCapacity(int id) const {
  const TPort* port = Find(id);
  return port ? port->TransmitRoom : 0;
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
    c.State = port->Gone ? TPortState::Gone : TPortState::Open;
    c.Line = port->Line;
  } else if (record.Error.Failure != TOpenFailure::None) {
    c.State = TPortState::OpenFailed;
    c.Error = record.Error;
  }
  return c;
}

std::string TStreamComm::LineState(std::string_view name) const {
  const int index = PortIndexFromName(name);
  if (index < 0) return "";
  if (const TPort* port = Ports[static_cast<std::size_t>(index)].get()) return port->State;
  return Records[static_cast<std::size_t>(index)].EndState;
}

void TStreamComm::Resize(uint16_t columns, uint16_t rows) {
  Options.Columns = columns;
  Options.Rows = rows;
  for (std::size_t i = 0; i < Ports.size(); ++i) {
    TPort* port = Ports[i].get();
    if (!port) continue;
    if (port->Program) port->Program->Resize(columns, rows);
    if (port->Call) port->Call->Resize(columns, rows);
    if (!port->Telnet) continue;
    port->Telnet->Resize(columns, rows, port->Out);
    PumpTransmit(static_cast<int>(i));
  }
}

}  // namespace tavlin

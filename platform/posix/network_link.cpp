/*
 * Keeps a TCP connection to one host, plain or telnet, either opened directly as a line or dialled
 * as a modem's call. Open and Dial start an attempt, and Progress must be polled to turn it into a
 * live socket or a failure answer. Outgoing bytes gather in Out already in the line's form, and
 * Flush sends what the socket takes. A lost connection drops only the socket, so queued bytes
 * survive for the next Open, while HangUp discards them.
 */
#include "platform/posix/network_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tavlin {

namespace {

std::string Lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

void TNetworkLink::Open(const TLineAddress& address) {
  Connect.reset();
  Socket.Reset();
  Unknown = false;
  FailureText.clear();
  IsTelnet = address.Kind == TLineKind::Telnet;
  Telnet.reset();
  // The protocol exists before the connection does, so bytes queued meanwhile are already put in
  // telnet form.
  if (IsTelnet) Telnet.emplace(Options.TerminalType, Options.Columns, Options.Rows);
  TargetText = address.Host + ":" + std::to_string(address.Port);
  Connect = std::make_unique<TTcpConnect>(address.Host, address.Port, Options.ConnectTimeout);
}

void TNetworkLink::Dial(std::string_view number, THayesClock::time_point) {
  // Open keeps Out, so it is cleared here: bytes meant for the previous host must not reach the
  // one now dialled.
  HangUp();
  std::string address;
  if (Options.LookUp) {
    if (auto entry = Options.LookUp(number)) address = *entry;
  }
  // A bare host or HOST:PORT is a telnet host; an entry may name any network line.
  if (address.empty()) address = Lowercase(number);
  if (address.find("://") == std::string::npos) address = "telnet://" + address;
  const auto line = ParseLineAddress(address);
  if (!line || (line->Kind != TLineKind::Telnet && line->Kind != TLineKind::Tcp)) {
    Unknown = true;
    TargetText = std::string(number);
    return;
  }
  Open(*line);
}

IHayesCall::TProgress TNetworkLink::Progress(THayesClock::time_point) {
  if (Unknown) return TProgress::NoCarrier;
  if (Socket.Valid()) return TProgress::Connected;
  if (!Connect) return TProgress::NoCarrier;
  const TConnectState state = Connect->State();
  if (state == TConnectState::Connecting) return TProgress::Dialing;
  if (state == TConnectState::Connected) {
    Socket = Connect->TakeSocket();
    Connect.reset();
    Traffic = TClock::now();
    if (Telnet) {
      std::string offers;
      Telnet->Start(offers);
      // Put in front, because Out may hold bytes queued before the connection stood, and the host
      // should hear the offers first.
      Out.insert(0, offers);
    }
    Flush();
    return TProgress::Connected;
  }
  // The state was copied above, so the attempt can be dropped before the answer is chosen.
  FailureText = ConnectStateText(state);
  Connect.reset();
  if (state == TConnectState::Refused) return TProgress::Busy;
  if (state == TConnectState::TimedOut) return TProgress::NoAnswer;
  return TProgress::NoCarrier;
}

void TNetworkLink::Queue(std::string_view bytes) {
  if (Telnet) {
    Telnet->Send(bytes, Out);
  } else {
    Out.append(bytes);
  }
  // Without a socket this does nothing, and the bytes wait in Out.
  Flush();
}

bool TNetworkLink::Send(std::string_view bytes) {
  if (!Socket.Valid()) return false;
  Queue(bytes);
  return Socket.Valid();
}

void TNetworkLink::HangUp() {
  Connect.reset();
  Socket.Reset();
  Telnet.reset();
  Out.clear();
  Unknown = false;
}

int TNetworkLink::Descriptor() const {
  if (Connect) return Connect->WakeDescriptor();
  return Socket.Get();
}

bool TNetworkLink::Pump(std::string& toTerminal, std::size_t room) {
  if (!Socket.Valid()) return true;
  char buffer[65536];
  // With no room nothing is read, not even the host's close, but waiting output is still flushed
  // below.
  while (room > 0) {
    // With 100000 bytes of room the first read asks for 65536 and, if that is filled, the second
    // for 34464. A short read is therefore judged against want, not the buffer's size.
    const std::size_t want = std::min(sizeof buffer, room);
    const ssize_t n = ::recv(Socket.Get(), buffer, want, 0);
    if (n > 0) {
      Traffic = TClock::now();
      if (Telnet) {
        Telnet->Receive({buffer, static_cast<std::size_t>(n)}, toTerminal, Out);
      } else {
        toTerminal.append(buffer, static_cast<std::size_t>(n));
      }
      room -= static_cast<std::size_t>(n);
      // A short read empties the socket; the next waits for the owner's next wake.
      if (static_cast<std::size_t>(n) < want) break;
      continue;
    }
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      // The protocol stays for what is queued meanwhile, until a new connection has its own.
      FailureText = n == 0 ? "closed by the host" : std::strerror(errno);
      Socket.Reset();
      return false;
    }
    break;
  }
  Flush();
  return true;
}

bool TNetworkLink::Flush() {
  while (Socket.Valid() && !Out.empty()) {
    const ssize_t n = ::send(Socket.Get(), Out.data(), Out.size(), MSG_NOSIGNAL);
    if (n > 0) {
      Out.erase(0, static_cast<std::size_t>(n));
      Traffic = TClock::now();
    } else {
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        // The text is taken before the socket is closed, since closing may change errno. Out keeps
        // what was not sent.
        FailureText = std::strerror(errno);
        Socket.Reset();
      }
      break;
    }
  }
  return !Out.empty();
}

void TNetworkLink::Resize(uint16_t columns, uint16_t rows) {
  Options.Columns = columns;
  Options.Rows = rows;
  if (!Telnet) return;
  // A connection that is down forgets what it agreed: the next one hears the size once NAWS is
  // agreed again, never before.
  std::string told;
  Telnet->Resize(columns, rows, told);
  // The protocol has the new size by now; only the bytes it produced are dropped.
  if (!Socket.Valid()) return;
  Out += told;
  Flush();
}

void TNetworkLink::SetTerminalType(std::string type) {
  // The protocol gets the type first, because the next line moves the string away.
  if (Telnet) Telnet->SetTerminalType(type);
  Options.TerminalType = std::move(type);
}

void TNetworkLink::Break() {
  // Nothing is queued while the line is down, or a stale BREAK would reach the next host.
  if (!Telnet || !Socket.Valid()) return;
  Telnet->SendBreak(Out);
  Flush();
}

void TNetworkLink::KeepAlive() {
  if (!Telnet || !Socket.Valid()) return;
  Telnet->SendNop(Out);
  Flush();
}

}  // namespace tavlin

/*
 * Carries a modem's call over one TCP connection, with a telnet layer between the terminal and the
 * socket when the address asks for it. Dial starts the attempt, and Progress, which the owner
 * polls, turns its outcome into a modem answer and takes over the socket. From then on Send and
 * Pump move the bytes. Everything outgoing passes through the one buffer Out, which Flush empties
 * as far as the socket accepts, and HangUp drops attempt, socket, protocol and buffer together.
 */
#include "platform/posix/internet_call.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/line_address.h"

namespace tavlin {

namespace {

std::string Lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

void TInternetCall::Dial(std::string_view number, THayesClock::time_point) {
  HangUp();
  Unknown = false;
  std::string address;
  if (Options.LookUp) {
    if (auto entry = Options.LookUp(number)) address = *entry;
  }
  // A bare host or HOST:PORT is a telnet host; an entry may name any network line.
  if (address.empty()) address = Lowercase(number);
  if (address.find("://") == std::string::npos) address = "telnet://" + address;
  const auto line = ParseLineAddress(address);
  if (!line || (line->Kind != TLineKind::Telnet && line->Kind != TLineKind::Tcp)) {
    // No attempt is started; Progress answers NoCarrier from this flag.
    Unknown = true;
    TargetText = std::string(number);
    return;
  }
  TargetText = line->Host + ":" + std::to_string(line->Port);
  if (line->Kind == TLineKind::Telnet) Telnet.emplace(Options.TerminalType, Options.Columns, Options.Rows);
  Connect = std::make_unique<TTcpConnect>(line->Host, line->Port, Options.ConnectTimeout);
}

IHayesCall::TProgress TInternetCall::Progress(THayesClock::time_point) {
  if (Unknown) return TProgress::NoCarrier;
  if (Socket.Valid()) return TProgress::Connected;
  if (!Connect) return TProgress::NoCarrier;
  switch (Connect->State()) {
    case TConnectState::Connecting: return TProgress::Dialing;
    case TConnectState::Connected: {
      Socket = Connect->TakeSocket();
      Connect.reset();
      if (Telnet) {
        std::string offers;
        Telnet->Start(offers);
        // Resize may already have queued bytes during the attempt, and the offers must go ahead of
        // them.
        Out.insert(0, offers);
      }
      Flush();
      return TProgress::Connected;
    }
    // Dropping the attempt gives each failure answer once; a further Progress finds neither socket
    // nor attempt and says NoCarrier.
    case TConnectState::Refused: Connect.reset(); return TProgress::Busy;
    case TConnectState::TimedOut: Connect.reset(); return TProgress::NoAnswer;
    default: Connect.reset(); return TProgress::NoCarrier;
  }
}

bool TInternetCall::Send(std::string_view bytes) {
  if (!Socket.Valid()) return false;
  if (Telnet) {
    Telnet->Send(bytes, Out);
  } else {
    Out.append(bytes);
  }
  Flush();
  // Flush hangs up on a hard error, so the socket is asked again after it.
  return Socket.Valid();
}

void TInternetCall::HangUp() {
  Connect.reset();
  Socket.Reset();
  Telnet.reset();
  Out.clear();
}

int TInternetCall::Descriptor() const {
  if (Connect) return Connect->WakeDescriptor();
  return Socket.Get();
}

bool TInternetCall::Pump(std::string& toTerminal) {
  if (!Socket.Valid()) return true;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::recv(Socket.Get(), buffer, sizeof buffer, 0);
    if (n > 0) {
      if (Telnet) {
        Telnet->Receive({buffer, static_cast<std::size_t>(n)}, toTerminal, Out);
      } else {
        toTerminal.append(buffer, static_cast<std::size_t>(n));
      }
      // A short read empties the socket; the next waits for the owner's next wake.
      if (static_cast<std::size_t>(n) < sizeof buffer) break;
      continue;
    }
    // Zero is the far end's orderly close. Would-block and an interrupt only end this round, and
    // the call stays up.
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      HangUp();
      return false;
    }
    break;
  }
  Flush();
  return true;
}

bool TInternetCall::Flush() {
  while (Socket.Valid() && !Out.empty()) {
    const ssize_t n = ::send(Socket.Get(), Out.data(), Out.size(), MSG_NOSIGNAL);
    if (n > 0) {
      Out.erase(0, static_cast<std::size_t>(n));
    } else {
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) HangUp();
      break;
    }
  }
  // HangUp clears Out, so false follows a lost call as well as a finished send.
  return !Out.empty();
}

void TInternetCall::Resize(uint16_t columns, uint16_t rows) {
  Options.Columns = columns;
  Options.Rows = rows;
  if (Telnet) Telnet->Resize(columns, rows, Out);
  Flush();
}

}  // namespace tavlin

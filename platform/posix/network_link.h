#pragma once
// A connection to a host over TCP, speaking telnet when the address says so: the line of a telnet://
// or tcp:// port, and what the dial of a modem on the internet reaches. For the modem the number is
// a directory entry's name, a host name or HOST:PORT (a telnet host), and a refused port answers
// BUSY, a host that does not answer in time NO ANSWER, a name nobody knows NO CARRIER.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/line_address.h"
#include "platform/lines/hayes_modem.h"
#include "platform/lines/telnet_protocol.h"
#include "platform/posix/tcp_connect.h"

namespace tavlin {

struct TNetworkLinkOptions {
  std::chrono::milliseconds ConnectTimeout{20000};
  std::string TerminalType = "ANSI";
  uint16_t Columns = 80, Rows = 60;
  // The address of the directory entry a dial names, if one does (names compared in any case and
  // without blanks, as the modem hands the number over in upper case and without them).
  std::function<std::optional<std::string>(std::string_view)> LookUp;
};

class TNetworkLink final : public IHayesCall {
 public:
  using TClock = std::chrono::steady_clock;

  explicit TNetworkLink(TNetworkLinkOptions options) : Options(std::move(options)) {}

  // Starts a connection to a telnet:// or tcp:// address. What was queued and not sent yet stays
  // queued and goes after the new connection's telnet offers.
  void Open(const TLineAddress& address);
  bool Connecting() const { return Connect != nullptr; }
  bool Connected() const { return Socket.Valid(); }
  // Why the last attempt or connection ended ("refused", "name not found", "timed out", ...).
  const std::string& Failure() const { return FailureText; }
  // Bytes for the host, in the line's form; they wait while it is not connected.
  void Queue(std::string_view bytes);
  void Purge() { Out.clear(); }
  // The descriptor that wakes the owner: the connection attempt's, then the connection's; -1 with none.
  int Descriptor() const;
  // Reads what the host sent into toTerminal, at most room bytes of it (the rest waits in the kernel
  // and with the host); false once the host has closed.
  bool Pump(std::string& toTerminal, std::size_t room);
  // Sends what waits; true while some is still waiting.
  bool Flush();
  std::size_t Pending() const { return Out.size(); }
  void Resize(uint16_t columns, uint16_t rows);
  // What TTYPE answers from now on, on this connection and the next.
  void SetTerminalType(std::string type);
  // A telnet NOP, for a host that drops the idle; nothing on a plain TCP line.
  void KeepAlive();
  // Telnet's BREAK (a board's console or SysRq wants one); nothing on a plain TCP line.
  void Break();
  // When bytes last went either way (the connect counts).
  TClock::time_point LastTraffic() const { return Traffic; }
  // Where the last dial or open went ("bbs.example.org:23").
  const std::string& Target() const { return TargetText; }

  // The modem's call.
  bool Dialable(std::string_view number, bool stay) const override { return stay || !number.empty(); }
  void Dial(std::string_view number, THayesClock::time_point now) override;
  TProgress Progress(THayesClock::time_point now) override;
  std::optional<THayesClock::time_point> DialDeadline() const override { return std::nullopt; }
  void Online() override {}
  bool Send(std::string_view bytes) override;
  void HangUp() override;

 private:
  TNetworkLinkOptions Options;
  std::unique_ptr<TTcpConnect> Connect;
  TUniqueFd Socket;
  std::optional<TTelnetProtocol> Telnet;
  bool IsTelnet = false;
  std::string Out;
  std::string TargetText, FailureText;
  bool Unknown = false;  // the number dialled names nothing that can be reached
  TClock::time_point Traffic{};
};

}  // namespace tavlin

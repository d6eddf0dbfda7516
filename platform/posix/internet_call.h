#pragma once
// What the dial of a modem on the internet reaches: the number is a directory entry's name, a host
// name or HOST:PORT, and the call is a telnet connection to it (a directory entry may name a
// telnet:// or tcp:// line instead). A refused port answers BUSY, a host that does not answer in
// time NO ANSWER, a name nobody knows NO CARRIER.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/lines/hayes_modem.h"
#include "platform/lines/telnet_protocol.h"
#include "platform/posix/tcp_connect.h"

namespace tavlin {

struct TInternetCallOptions {
  std::chrono::milliseconds ConnectTimeout{20000};
  std::string TerminalType = "ANSI";
  uint16_t Columns = 80, Rows = 60;
  // The address of the directory entry a dial names, if one does (names compared in any case and
  // without blanks, as the modem hands the number over in upper case and without them).
  std::function<std::optional<std::string>(std::string_view)> LookUp;
};

class TInternetCall final : public IHayesCall {
 public:
  explicit TInternetCall(TInternetCallOptions options) : Options(std::move(options)) {}

  bool Dialable(std::string_view number, bool stay) const override { return stay || !number.empty(); }
  void Dial(std::string_view number, THayesClock::time_point now) override;
  TProgress Progress(THayesClock::time_point now) override;
  std::optional<THayesClock::time_point> DialDeadline() const override { return std::nullopt; }
  void Online() override {}
  bool Send(std::string_view bytes) override;
  void HangUp() override;

  // The descriptor that wakes the owner: the connection attempt's, then the connection's; -1 with no call.
  int Descriptor() const;
  // Reads what the far end sent into toTerminal; false once the far end has closed.
  bool Pump(std::string& toTerminal);
  // Sends what waits; true while some is still waiting.
  bool Flush();
  std::size_t Pending() const { return Out.size(); }
  void Resize(uint16_t columns, uint16_t rows);
  // Where the last dial went ("bbs.example.org:23") and how it stands, for the status line.
  const std::string& Target() const { return TargetText; }

 private:
  TInternetCallOptions Options;
  std::unique_ptr<TTcpConnect> Connect;
  TUniqueFd Socket;
  std::optional<TTelnetProtocol> Telnet;
  std::string Out;
  std::string TargetText;
  bool Unknown = false;  // the number names nothing that can be dialled
};

}  // namespace tavlin

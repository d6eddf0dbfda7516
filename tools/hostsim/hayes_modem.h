#pragma once
// A Hayes modem as a terminal sees it: AT commands with echo and verbose result codes in command
// mode; after a dial, CONNECT 2400 and the host session; +++ with guard times, "ATH" typed to the
// host, or the host's own hang-up give NO CARRIER.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "tools/hostsim/host_session.h"
#include "tools/hostsim/output_queue.h"

namespace tavlin::hostsim {

using TClock = std::chrono::steady_clock;

struct TModemOptions {
  bool NoModem = false;                                // the host session from the start, no modem
  std::chrono::milliseconds DialDelay{300};            // from the dial command to CONNECT
  std::chrono::milliseconds Guard{1000};               // silence around +++
};

class THayesModem {
 public:
  THayesModem(TOutputQueue& out, THostSession& host, TModemOptions options)
      : Out(out), Host(host), Options(options) {}

  void Start(TClock::time_point now);
  void Receive(std::string_view bytes, TClock::time_point now);
  // Runs what is due: the connect after a dial, the escape after +++.
  void Tick(TClock::time_point now);
  // When Tick next has something to do.
  std::optional<TClock::time_point> Deadline() const;

  enum class TState { Command, Dialing, Online, Ended };
  TState State() const { return Mode; }

 private:
  void Command(const std::string& line, TClock::time_point now);
  void Result(std::string_view code);
  void Online(std::string_view bytes, TClock::time_point now);
  void HangUp();

  TOutputQueue& Out;
  THostSession& Host;
  TModemOptions Options;
  TState Mode = TState::Command;
  bool Echo = true;
  std::string Line;
  TClock::time_point ConnectAt{};
  TClock::time_point LastReceived{};
  TClock::time_point LastPlus{};
  int Pluses = 0;
  std::optional<TClock::time_point> EscapeAt;
};

}  // namespace tavlin::hostsim

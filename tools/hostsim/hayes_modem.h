#pragma once
// A Hayes modem as a terminal sees it. In command mode: AT command lines with echo, several commands
// on one line (AT&F&C1&D2 S0=0 E1 V1 Q0 X4 M0 L0), S-registers (ATS0=0, ATS0?), ATI, AT&V, A/ to
// repeat the last line, verbose or numeric result codes (V), none at all (Q1); a line that does not
// begin with AT is ignored. A dial answers CONNECT 2400 after a pause and starts the host session
// (one that ends in ";" answers OK and stays in command mode); in the session every byte is the
// host's, "ATH" too. "+++" between two guard times of silence answers OK and holds the call in
// command mode: ATO goes back to it, ATH (or ATZ) ends it. The pluses are held back meanwhile, and
// reach the host only when they turn out to be data; what is typed in command mode never does. The
// host's own hang-up ("bye") gives NO CARRIER.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/hostsim/host_session.h"
#include "tools/hostsim/output_queue.h"

namespace tavlin::hostsim {

using TClock = std::chrono::steady_clock;

struct TModemOptions {
  bool NoModem = false;                      // the host session from the start, no modem
  std::chrono::milliseconds DialDelay{300};  // from the dial command to CONNECT
  std::chrono::milliseconds Guard{1000};     // silence around +++
};

class THayesModem {
 public:
  THayesModem(TOutputQueue& out, THostSession& host, TModemOptions options)
      : Out(out), Host(host), Options(options) {
    Reset();
  }

  void Start(TClock::time_point now);
  void Receive(std::string_view bytes, TClock::time_point now);
  // Runs what is due: the connect after a dial, the escape after +++.
  void Tick(TClock::time_point now);
  // When Tick next has something to do.
  std::optional<TClock::time_point> Deadline() const;

  // Command: no call. Held: a call held in command mode after +++.
  enum class TState { Command, Dialing, Online, Held, Ended };
  TState State() const { return Mode; }
  int Register(int n) const { return Registers[static_cast<std::size_t>(n)]; }

 private:
  enum class TResult { Ok, Connect, NoCarrier, Error };
  // How a command line ends: its result code, a dial under way (CONNECT comes later), or back to
  // the held call.
  enum class TOutcome { Ok, Error, NoCarrier, Dialing, Resume };
  void Reset();  // the factory profile (&F, Z)
  void CommandBytes(std::string_view bytes, TClock::time_point now);
  void Execute(const std::string& line, TClock::time_point now);
  // One line's commands after "AT", in order, up to the first one not understood; the texts they
  // answer (ATI, ATS0?) gather in info.
  TOutcome RunCommands(std::string_view commands, TClock::time_point now, std::string& info);
  void Report(TResult result);
  void Info(const std::string& text);
  void Online(std::string_view bytes, TClock::time_point now);
  // Bytes for the host; false once it hung up (the call is then over).
  bool ToHost(std::string_view bytes);
  // The pluses held back are data after all: to the host.
  void ReleasePluses();
  std::string Profile() const;
  void EndCall();
  void GoOnline(TClock::time_point now);

  TOutputQueue& Out;
  THostSession& Host;
  TModemOptions Options;
  TState Mode = TState::Command;
  bool Echo = true, Verbose = true, Quiet = false;
  std::array<uint8_t, 256> Registers{};
  std::string Line, LastLine;
  TClock::time_point ConnectAt{};
  TClock::time_point LastReceived{};
  TClock::time_point LastPlus{};
  int Pluses = 0;
  std::optional<TClock::time_point> EscapeAt;
};

}  // namespace tavlin::hostsim

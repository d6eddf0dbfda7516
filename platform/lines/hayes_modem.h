#pragma once
// A Hayes modem as a terminal sees it, for the far ends Tavlin plays itself: the simulated modem of
// tavlin-hostsim, whose dial reaches the demo host, and the modem on the internet of a modem:// port,
// whose dial opens a telnet connection. In command mode: AT command lines with echo, several commands
// on one line (AT&F&C1&D2 S0=0 E1 V1 Q0 X4 M0 L0), S-registers (ATS0=0, ATS0?), ATI, AT&V, A/ to
// repeat the last line, verbose or numeric result codes (V), none at all (Q1); a line that does not
// begin with AT is ignored. A dial hands the number to the call, which answers CONNECT, BUSY, NO
// ANSWER or NO CARRIER in its time (one that ends in ";" answers OK and stays in command mode); in the
// call every byte is the far end's, "ATH" too. "+++" between two guard times of silence answers OK and holds
// the call in command mode: ATO goes back to it, ATH (or ATZ) ends it. The pluses are held back meanwhile,
// and reach the far end only when they turn out to be data; what is typed in command mode never does. The far
// end's own hang-up, and DTR dropped, give NO CARRIER.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin {

using THayesClock = std::chrono::steady_clock;

// What the modem's dial reaches.
class IHayesCall {
 public:
  enum class TProgress : uint8_t { Dialing, Connected, Busy, NoAnswer, NoCarrier };
  virtual ~IHayesCall() = default;

  // Whether the text after ATD (T or P and a last ";" taken off, upper case, no blanks) is a number
  // this call can dial, or with stay (the ";" that dials and stays in command mode) whether it could
  // be part of one; ERROR otherwise.
  virtual bool Dialable(std::string_view number, bool stay) const = 0;
  virtual void Dial(std::string_view number, THayesClock::time_point now) = 0;
  // How the dial stands, asked while it is under way.
  virtual TProgress Progress(THayesClock::time_point now) = 0;
  // When Progress may change by time alone; nothing when only an event the owner watches can.
  virtual std::optional<THayesClock::time_point> DialDeadline() const = 0;
  // The modem has answered CONNECT: from now on the far end may speak.
  virtual void Online() = 0;
  // Bytes typed for the far end; false once it has hung up.
  virtual bool Send(std::string_view bytes) = 0;
  // The call ends from this side (ATH, ATZ, DTR dropped).
  virtual void HangUp() = 0;
};

struct TModemOptions {
  bool NoModem = false;                   // the far end from the start, no modem
  std::chrono::milliseconds Guard{1000};  // silence around +++
  std::string Identity = "Tavlin host simulator, Hayes compatible, 2400 bit/s";  // ATI1 and up
};

class THayesModem {
 public:
  // toTerminal takes the modem's own words: echo, result codes, answers.
  THayesModem(std::function<void(std::string_view)> toTerminal, IHayesCall& call, TModemOptions options)
      : Out(std::move(toTerminal)), Call(call), Options(std::move(options)) {
    Reset();
  }

  void Start(THayesClock::time_point now);
  void Receive(std::string_view bytes, THayesClock::time_point now);
  // Runs what is due: the progress of a dial, the escape after +++.
  void Tick(THayesClock::time_point now);
  // When Tick next has something to do.
  std::optional<THayesClock::time_point> Deadline() const;
  // The far end hung up by itself.
  void CarrierLost();
  // DTR went low: a call ends and the modem is in command mode.
  void DropDtr();

  // Command: no call. Held: a call held in command mode after +++.
  enum class TState { Command, Dialing, Online, Held, Ended };
  TState State() const { return Mode; }
  int Register(int n) const { return Registers[static_cast<std::size_t>(n)]; }

 private:
  enum class TResult { Ok, Connect, NoCarrier, Error, Busy, NoAnswer };
  // How a command line ends: its result code, a dial under way (CONNECT comes later), or back to
  // the held call.
  enum class TOutcome { Ok, Error, NoCarrier, Dialing, Resume };
  void Reset();  // the factory profile (&F, Z)
  void CommandBytes(std::string_view bytes, THayesClock::time_point now);
  void Execute(const std::string& line, THayesClock::time_point now);
  // One line's commands after "AT", in order, up to the first one not understood; the texts they
  // answer (ATI, ATS0?) gather in info.
  TOutcome RunCommands(std::string_view commands, THayesClock::time_point now, std::string& info);
  void Report(TResult result);
  void Info(const std::string& text);
  void Online(std::string_view bytes, THayesClock::time_point now);
  // Bytes for the host; false once it hung up (the call is then over).
  bool ToFarEnd(std::string_view bytes);
  // The pluses held back are data after all: to the host.
  void ReleasePluses();
  std::string Profile() const;
  void EndCall();
  void GoOnline(THayesClock::time_point now);

  std::function<void(std::string_view)> Out;
  IHayesCall& Call;
  TModemOptions Options;
  TState Mode = TState::Command;
  bool Echo = true, Verbose = true, Quiet = false;
  std::array<uint8_t, 256> Registers{};
  std::string Line, LastLine;
  THayesClock::time_point LastReceived{};
  THayesClock::time_point LastPlus{};
  int Pluses = 0;
  std::optional<THayesClock::time_point> EscapeAt;
};

}  // namespace tavlin

#include "platform/lines/hayes_modem.h"

#include <cstdio>

#include "core/ascii.h"

namespace tavlin {
namespace {

// The decimal number at the front of text, taken off it; fallback when there are no digits.
int TakeNumber(std::string_view& text, int fallback) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return fallback;
  int n = 0;
  while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
    n = std::min(n * 10 + (text.front() - '0'), 100000);
    text.remove_prefix(1);
  }
  return n;
}

}  // namespace

void THayesModem::Reset() {
  Echo = Verbose = true;
  Quiet = false;
  Registers.fill(0);
  // Rings to answer, rings counted, escape character, CR, LF, BS, dial-tone wait, carrier wait,
  // comma pause, carrier detect time, carrier loss time, tone duration, guard time (50ths of a second).
  constexpr std::pair<int, uint8_t> defaults[] = {{2, 43}, {3, 13}, {4, 10},  {5, 8},   {6, 2},  {7, 50},
                                                  {8, 2},  {9, 6},  {10, 14}, {11, 95}, {12, 50}};
  for (auto [r, v] : defaults) Registers[static_cast<std::size_t>(r)] = v;
}

void THayesModem::Start(THayesClock::time_point now) {
  LastReceived = now;
  if (Options.NoModem) {
    Mode = TState::Online;
    Call.Online();
  }
}

void THayesModem::Report(TResult result) {
  if (Quiet) return;
  static constexpr const char* words[] = {"OK", "CONNECT 2400", "NO CARRIER", "ERROR", "BUSY", "NO ANSWER"};
  static constexpr const char* codes[] = {"0", "10", "3", "4", "7", "8"};
  const auto i = static_cast<std::size_t>(result);
  if (Verbose) {
    Out("\r\n");
    Out(words[i]);
    Out("\r\n");
  } else {
    Out(codes[i]);
    Out("\r");
  }
}

void THayesModem::Info(const std::string& text) {
  if (Verbose)
    Out("\r\n" + text + "\r\n");
  else
    Out(text + "\r\n");
}

void THayesModem::EndCall() {
  if (Mode == TState::Dialing || Mode == TState::Online || Mode == TState::Held) Call.HangUp();
  Pluses = 0;
  EscapeAt.reset();
  if (Options.NoModem) {
    Mode = TState::Ended;  // the next byte starts a new session
    return;
  }
  Mode = TState::Command;
  Line.clear();
}

void THayesModem::GoOnline(THayesClock::time_point now) {
  Mode = TState::Online;
  LastReceived = now;
  Pluses = 0;
  EscapeAt.reset();
}

THayesModem::TOutcome THayesModem::RunCommands(std::string_view rest, THayesClock::time_point now,
                                               std::string& info) {
  auto add = [&info](const std::string& text) { info += (info.empty() ? "" : "\r\n") + text; };
  while (!rest.empty()) {
    const char c = rest.front();
    rest.remove_prefix(1);
    switch (c) {
      case 'D': {
        // The rest of the line is the number, with T (tone) or P (pulse) before it; a ";" at its
        // end dials and stays in command mode (nobody answers here, so there is no call).
        if (Mode == TState::Held) return TOutcome::Error;
        if (!rest.empty() && (rest.front() == 'T' || rest.front() == 'P')) rest.remove_prefix(1);
        const bool stay = !rest.empty() && rest.back() == ';';
        if (stay) rest.remove_suffix(1);
        if (!Call.Dialable(rest, stay)) return TOutcome::Error;
        if (stay) return TOutcome::Ok;
        Mode = TState::Dialing;
        Call.Dial(rest, now);
        return TOutcome::Dialing;
      }
      case 'A': return TOutcome::NoCarrier;  // nobody is ringing
      case 'E':
      case 'V':
      case 'Q':
      case 'X':
      case 'M':
      case 'L':
      case 'H':
      case 'O':
      case 'Z':
      case 'I': {
        const int n = TakeNumber(rest, 0);
        const int most = c == 'X' ? 4 : (c == 'M' || c == 'L') ? 3 : c == 'I' ? 9 : 1;
        if (n > most) return TOutcome::Error;
        if (c == 'E') Echo = n == 1;
        if (c == 'V') Verbose = n == 1;
        if (c == 'Q') Quiet = n == 1;
        if (c == 'I') add(n == 0 ? "2400" : Options.Identity);
        // H1 takes the line off-hook, which keeps a held call as it is.
        if (((c == 'H' && n == 0) || c == 'Z') && Mode == TState::Held) EndCall();
        if (c == 'Z') Reset();
        if (c == 'O') return Mode == TState::Held ? TOutcome::Resume : TOutcome::NoCarrier;
        break;
      }
      case '&': {
        if (rest.empty()) return TOutcome::Error;
        const char what = rest.front();
        rest.remove_prefix(1);
        const int n = TakeNumber(rest, 0);
        if (what == 'F' && n <= 1)
          Reset();
        else if (what == 'V' && n <= 1)
          add(Profile());
        else if (!((what == 'C' && n <= 1) || (what == 'D' && n <= 3) || (what == 'K' && n <= 6) ||
                   (what == 'W' && n <= 1)))
          return TOutcome::Error;
        break;
      }
      case 'S': {
        const int r = TakeNumber(rest, -1);
        if (r < 0 || r > 255 || rest.empty()) return TOutcome::Error;
        const char op = rest.front();
        rest.remove_prefix(1);
        if (op == '?') {
          char value[8];
          std::snprintf(value, sizeof value, "%03d", Registers[static_cast<std::size_t>(r)]);
          add(value);
        } else if (op == '=') {
          const int v = TakeNumber(rest, 0);
          if (v > 255) return TOutcome::Error;
          Registers[static_cast<std::size_t>(r)] = static_cast<uint8_t>(v);
        } else {
          return TOutcome::Error;
        }
        break;
      }
      default: return TOutcome::Error;
    }
  }
  return TOutcome::Ok;
}

void THayesModem::Execute(const std::string& typed, THayesClock::time_point now) {
  std::string cmd;
  for (char c : typed)
    if (c != ' ') cmd += AsciiUpper(c);
  if (cmd.empty()) return;
  // Not a command line: a modem ignores it.
  if (cmd.rfind("AT", 0) != 0) return;
  LastLine = typed;
  std::string info;
  const TOutcome outcome = RunCommands(std::string_view(cmd).substr(2), now, info);
  if (!info.empty()) Info(info);
  switch (outcome) {
    case TOutcome::Ok: return Report(TResult::Ok);
    case TOutcome::Error: return Report(TResult::Error);
    case TOutcome::NoCarrier: return Report(TResult::NoCarrier);
    case TOutcome::Dialing: return;  // CONNECT answers it
    case TOutcome::Resume:
      Report(TResult::Connect);
      GoOnline(now);
      return;
  }
}

bool THayesModem::ToFarEnd(std::string_view bytes) {
  if (bytes.empty() || Call.Send(bytes)) return true;
  // The far end hung up: the carrier is gone.
  Mode = TState::Ended;  // so that EndCall does not hang up a call that is over
  EndCall();
  if (!Options.NoModem) Report(TResult::NoCarrier);
  return false;
}

void THayesModem::CarrierLost() {
  if (Mode != TState::Dialing && Mode != TState::Online && Mode != TState::Held) return;
  Mode = TState::Ended;
  EndCall();
  if (!Options.NoModem) Report(TResult::NoCarrier);
}

void THayesModem::DropDtr() {
  if (Mode != TState::Dialing && Mode != TState::Online && Mode != TState::Held) return;
  EndCall();
  Mode = TState::Command;
  Report(TResult::NoCarrier);
}

void THayesModem::ReleasePluses() {
  const std::string pluses(static_cast<std::size_t>(Pluses), static_cast<char>(Registers[2]));
  Pluses = 0;
  EscapeAt.reset();
  ToFarEnd(pluses);
}

void THayesModem::Online(std::string_view bytes, THayesClock::time_point now) {
  const char escape = static_cast<char>(Registers[2]);
  // What goes to the host, in order: the bytes less the pluses that may be an escape.
  std::string data;
  for (char c : bytes) {
    if (c == escape && ((Pluses == 0 && now - LastReceived >= Options.Guard) ||
                        (Pluses > 0 && Pluses < 3 && now - LastPlus < Options.Guard))) {
      ++Pluses;
      LastPlus = now;
      if (Pluses == 3) EscapeAt = now + Options.Guard;
    } else {
      if (Pluses > 0) {
        // Not an escape after all: the pluses were the user's text.
        data.append(static_cast<std::size_t>(Pluses), escape);
        Pluses = 0;
        EscapeAt.reset();
      }
      data += c;
    }
    LastReceived = now;
  }
  ToFarEnd(data);
}

std::string THayesModem::Profile() const {
  std::string text = "ACTIVE PROFILE:\r\nE";
  text += Echo ? "1" : "0";
  text += Quiet ? " Q1" : " Q0";
  text += Verbose ? " V1" : " V0";
  for (int r = 0; r <= 12; ++r) {
    char value[16];
    std::snprintf(value, sizeof value, "%sS%02d:%03d", r % 7 == 0 ? "\r\n" : " ", r,
                  Registers[static_cast<std::size_t>(r)]);
    text += value;
  }
  return text;
}

void THayesModem::CommandBytes(std::string_view bytes, THayesClock::time_point now) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (Mode != TState::Command && Mode != TState::Held) {
      // A dial or ATO in the middle of the bytes: what follows waits like the rest.
      LastReceived = now;
      if (Mode == TState::Online) Online(bytes.substr(i), now);
      return;
    }
    if (c == '\r') {
      if (Echo) Out("\r");
      std::string line;
      line.swap(Line);
      Execute(line, now);
    } else if (c == '\n') {
      if (Echo) Out("\n");
    } else if (c == '\b' || c == 0x7F) {
      if (!Line.empty()) {
        Line.pop_back();
        if (Echo) Out("\b \b");
      }
    } else if (c == '/' && Line.size() == 1 && AsciiUpper(Line[0]) == 'A') {
      // A/ repeats the last command line at once, without a carriage return.
      if (Echo) Out("/");
      Line.clear();
      Execute(LastLine.empty() ? std::string("AT") : LastLine, now);
    } else {
      if (Line.size() < 256) Line += c;
      if (Echo) Out(std::string_view(&c, 1));
    }
  }
}

void THayesModem::Receive(std::string_view bytes, THayesClock::time_point now) {
  switch (Mode) {
    case TState::Dialing:
      LastReceived = now;  // the LF after the dial's CR, or impatience: ignored
      return;
    case TState::Online: Online(bytes, now); return;
    case TState::Ended:
      GoOnline(now);
      Call.Online();
      return;
    case TState::Command:
    case TState::Held: CommandBytes(bytes, now); return;
  }
}

void THayesModem::Tick(THayesClock::time_point now) {
  if (Mode == TState::Dialing) {
    switch (Call.Progress(now)) {
      case IHayesCall::TProgress::Dialing: break;
      case IHayesCall::TProgress::Connected:
        GoOnline(now);
        Report(TResult::Connect);
        Call.Online();
        break;
      case IHayesCall::TProgress::Busy:
        Mode = TState::Command;
        Report(TResult::Busy);
        break;
      case IHayesCall::TProgress::NoAnswer:
        Mode = TState::Command;
        Report(TResult::NoAnswer);
        break;
      case IHayesCall::TProgress::NoCarrier:
        Mode = TState::Command;
        Report(TResult::NoCarrier);
        break;
    }
  }
  // One or two pluses and then a guard time of silence: text after all.
  if (Mode == TState::Online && Pluses > 0 && Pluses < 3 && now - LastPlus >= Options.Guard) ReleasePluses();
  if (Mode == TState::Online && EscapeAt && now >= *EscapeAt) {
    // The call stays up; the modem listens for commands until ATO or ATH.
    Pluses = 0;
    EscapeAt.reset();
    Mode = TState::Held;
    Line.clear();
    Report(TResult::Ok);
  }
}

std::optional<THayesClock::time_point> THayesModem::Deadline() const {
  if (Mode == TState::Dialing) return Call.DialDeadline();
  if (Mode == TState::Online && EscapeAt) return *EscapeAt;
  if (Mode == TState::Online && Pluses > 0) return LastPlus + Options.Guard;
  return std::nullopt;
}

}  // namespace tavlin

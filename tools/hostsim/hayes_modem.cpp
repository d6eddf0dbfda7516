/*
 * Plays the modem's side of the line as a state machine: Receive routes incoming bytes by Mode,
 * and Tick makes the changes that come with time. A dial line only sets ConnectAt; the Tick that
 * finds it due goes online and starts the host session. Nothing here sleeps or reads a clock, so
 * the caller passes the time in and calls Tick by the moment Deadline gives. Both ends of a
 * session, the host's own and the +++ escape, pass through HangUp.
 */
#include "tools/hostsim/hayes_modem.h"

namespace tavlin::hostsim {

void THayesModem::Start(TClock::time_point now) {
  LastReceived = now;
  if (Options.NoModem) {
    Mode = TState::Online;
    Host.Start();
  }
}

void THayesModem::Result(std::string_view code) {
  Out.Text("\r\n");
  Out.Text(code);
  Out.Text("\r\n");
}

void THayesModem::HangUp() {
  Pluses = 0;
  EscapeAt.reset();
  if (Options.NoModem) {
    Mode = TState::Ended;  // the next byte starts a new session
    return;
  }
  Mode = TState::Command;
  Line.clear();
  Result("NO CARRIER");
}

// Works on a copy without spaces and in upper case, so "atdt 555-1234" is matched as
// "ATDT555-1234".
void THayesModem::Command(const std::string& typed, TClock::time_point now) {
  std::string cmd;
  for (char c : typed) {
    if (c == ' ') continue;
    cmd += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (cmd.empty()) return;
  if (cmd.rfind("AT", 0) != 0) return Result("ERROR");
  const std::string rest = cmd.substr(2);
  // A bare AT answers OK and leaves Echo as it was; the other forms turn it on again.
  if (rest.empty() || rest == "&F" || rest == "&F0" || rest == "Z" || rest == "Z0") {
    if (!rest.empty()) Echo = true;  // back to the factory profile
    return Result("OK");
  }
  if (rest == "E0" || rest == "E1" || rest == "E") {
    Echo = rest != "E0";
    return Result("OK");
  }
  if (rest == "H" || rest == "H0") return Result("NO CARRIER");
  if (rest.size() > 2 && (rest.rfind("DT", 0) == 0 || rest.rfind("DP", 0) == 0)) {
    std::string_view number = std::string_view(rest).substr(2);
    bool digit = false, valid = true;
    for (char c : number) {
      if (c >= '0' && c <= '9') digit = true;
      else if (std::string_view("*#,-()WP!@").find(c) == std::string_view::npos) valid = false;
    }
    // At least one digit is required: "DT9,555" dials, while "DTW" holds only a permitted mark and
    // ends in ERROR.
    if (digit && valid) {
      Mode = TState::Dialing;
      ConnectAt = now + Options.DialDelay;
      return;
    }
  }
  Result("ERROR");
}

void THayesModem::Online(std::string_view bytes, TClock::time_point now) {
  for (char c : bytes) {
    // The first plus needs a full guard time of silence before it, the next two must each follow
    // within one. With a 1000 ms guard, "+++" arriving at once after 1.2 s of quiet counts 1, 2, 3
    // and sets EscapeAt to now + 1000 ms. A fourth plus or another byte cancels it.
    if (c == '+' && ((Pluses == 0 && now - LastReceived >= Options.Guard) ||
                     (Pluses > 0 && Pluses < 3 && now - LastPlus < Options.Guard))) {
      ++Pluses;
      LastPlus = now;
      if (Pluses == 3) EscapeAt = now + Options.Guard;
    } else {
      Pluses = 0;
      EscapeAt.reset();
    }
    LastReceived = now;
  }
  if (Host.Receive(bytes)) HangUp();
}

void THayesModem::Receive(std::string_view bytes, TClock::time_point now) {
  switch (Mode) {
    case TState::Dialing:
      LastReceived = now;  // the LF after the dial's CR, or impatience: ignored
      return;
    case TState::Online:
      Online(bytes, now);
      return;
    case TState::Ended:
      Mode = TState::Online;
      LastReceived = now;
      Host.Start();
      return;
    case TState::Command:
      break;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (Mode != TState::Command) {
      // A dial in the middle of the bytes: what follows it waits for the connection like the rest.
      LastReceived = now;
      return;
    }
    if (c == '\r') {
      if (Echo) Out.Text("\r");
      std::string line;
      line.swap(Line);
      Command(line, now);
    } else if (c == '\n') {
      if (Echo) Out.Text("\n");
    } else if (c == '\b' || c == 0x7F) {
      if (!Line.empty()) {
        Line.pop_back();
        if (Echo) Out.Text("\b \b");
      }
    } else {
      if (Line.size() < 256) Line += c;
      if (Echo) Out.Text(std::string_view(&c, 1));
    }
  }
}

void THayesModem::Tick(TClock::time_point now) {
  if (Mode == TState::Dialing && now >= ConnectAt) {
    Mode = TState::Online;
    LastReceived = now;
    Pluses = 0;
    EscapeAt.reset();
    // CONNECT is queued before the host starts, so that it comes ahead of the greeting.
    Result("CONNECT 2400");
    Host.Start();
  }
  if (Mode == TState::Online && EscapeAt && now >= *EscapeAt) HangUp();
}

// Empty when only incoming bytes can change the state.
std::optional<TClock::time_point> THayesModem::Deadline() const {
  if (Mode == TState::Dialing) return ConnectAt;
  if (Mode == TState::Online && EscapeAt) return *EscapeAt;
  return std::nullopt;
}

}  // namespace tavlin::hostsim

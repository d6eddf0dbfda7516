/*
 * Translates between a telnet connection's bytes and a terminal's, appending to strings the caller
 * owns. Start queues the opening offers; after that Receive walks the incoming bytes through a
 * small state machine, passing text to the terminal, verbs to Command and finished subnegotiations
 * to SubNegotiation, whose replies gather in toNetwork. The caller has to send that string on, or
 * the server never gets its answers. The option tables are the shared state: Command changes them,
 * and they decide how CR is treated in each direction and whether the terminal type and window
 * size may be sent.
 */
#include "platform/lines/telnet_protocol.h"

#include <algorithm>
#include <utility>

namespace tavlin {

using namespace telnet;

namespace {

// A subnegotiation longer than this is a hostile or broken server; the rest of it is dropped.
constexpr std::size_t SubLimit = 512;

// Options this side turns on when the server sends DO. ECHO is absent here but present in TheyMay:
// the server may echo, while a request that we echo is refused.
bool WeDo(uint8_t option) {
  return option == OptBinary || option == OptSga || option == OptTtype || option == OptNaws;
}
bool TheyMay(uint8_t option) { return option == OptBinary || option == OptSga || option == OptEcho; }

void Put(std::string& out, std::initializer_list<uint8_t> bytes) {
  for (uint8_t b : bytes) out.push_back(static_cast<char>(b));
}

// A data byte inside a subnegotiation: IAC doubled.
void PutSubByte(std::string& out, uint8_t b) {
  out.push_back(static_cast<char>(b));
  if (b == Iac) out.push_back(static_cast<char>(b));
}

}  // namespace

TTelnetProtocol::TTelnetProtocol(std::string terminalType, uint16_t columns, uint16_t rows)
    : TerminalType(std::move(terminalType)), Columns(columns), Rows(rows) {}

void TTelnetProtocol::Start(std::string& toNetwork) {
  // BINARY and SGA appear in both loops because each direction is negotiated by itself, with its
  // own state.
  for (uint8_t option : {OptBinary, OptSga, OptTtype, OptNaws}) AskToEnable(true, option, toNetwork);
  for (uint8_t option : {OptBinary, OptSga, OptEcho}) AskToEnable(false, option, toNetwork);
}

void TTelnetProtocol::AskToEnable(bool ours, uint8_t option, std::string& toNetwork) {
  TOptionState& state = ours ? Us[option] : Him[option];
  bool& queued = ours ? UsQueued[option] : HimQueued[option];
  switch (state) {
    case TOptionState::No:
      // Marking the request as pending lets Command take the server's next verb for this option as
      // the answer and not reply to it. A second call while pending sends nothing.
      state = TOptionState::WantYes;
      Put(toNetwork, {Iac, ours ? Will : Do, option});
      break;
    case TOptionState::WantNo: queued = true; break;
    case TOptionState::WantYes: queued = false; break;
    case TOptionState::Yes: break;
  }
}

void TTelnetProtocol::Receive(std::string_view fromNetwork, std::string& toTerminal, std::string& toNetwork) {
  // Where the next IAC and CR lie, each looked for again only once passed.
  const std::size_t size = fromNetwork.size();
  // Remembering both positions keeps the scan linear: without it, a buffer full of CRs would be
  // searched to its end for an IAC again after each one.
  std::size_t nextIac = 0, nextCr = 0;
  bool iacKnown = false, crKnown = false;
  auto next = [&](std::size_t& at, bool& known, char c, std::size_t from) {
    if (!known || at < from) {
      at = fromNetwork.find(c, from);
      if (at == std::string_view::npos) at = size;
      known = true;
    }
    return at;
  };
  for (std::size_t i = 0; i < size; ++i) {
    // Plain data goes in runs up to the next byte that means something: IAC, and outside BINARY a CR.
    if (State == TParse::Data) {
      std::size_t stop = next(nextIac, iacKnown, static_cast<char>(Iac), i);
      // Asked again for each run, since a verb earlier in the same buffer may have switched BINARY
      // on or off.
      if (!BinaryIn()) stop = std::min(stop, next(nextCr, crKnown, '\r', i));
      toTerminal.append(fromNetwork.substr(i, stop - i));
      i = stop;
      if (i == size) break;
    }
    const char c = fromNetwork[i];
    const auto b = static_cast<uint8_t>(c);
    switch (State) {
      // The CR itself has already gone to the terminal; only a NUL after it is dropped. A CR NUL B
      // arrives as A CR B, while an LF, another CR or an IAC falls through and is handled as
      // usual.
      case TParse::Cr:
        State = TParse::Data;
        if (b == 0) break;  // CR NUL is a bare CR
        [[fallthrough]];
      case TParse::Data:
        if (b == Iac) {
          State = TParse::Iac;
        } else {
          toTerminal.push_back(c);
          if (b == '\r' && !BinaryIn()) State = TParse::Cr;
        }
        break;
      case TParse::Iac:
        // The default for two-byte commands; the branches below override it when more bytes belong
        // to the command.
        State = TParse::Data;
        if (b == Iac) {
          toTerminal.push_back(c);
        } else if (b == Will || b == Wont || b == Do || b == Dont) {
          PendingVerb = b;
          State = TParse::Verb;
        } else if (b == Sb) {
          SubBuffer.clear();
          SubOverflow = false;
          State = TParse::Sub;
        }  // NOP, GA, DM, BRK and the rest carry nothing for a terminal
        break;
      case TParse::Verb:
        State = TParse::Data;
        // The option may be any byte value, which is why the tables have 256 entries.
        Command(PendingVerb, b, toNetwork);
        break;
      case TParse::Sub:
        if (b == Iac) {
          State = TParse::SubIac;
        } else if (SubBuffer.size() < SubLimit) {
          SubBuffer.push_back(c);
        } else {
          SubOverflow = true;
        }
        break;
      case TParse::SubIac:
        if (b == Iac) {
          if (SubBuffer.size() < SubLimit) SubBuffer.push_back(c);
          State = TParse::Sub;
        } else {
          // SE ends it; anything else is a server that forgot SE: end the subnegotiation there.
          SubNegotiation(toNetwork);
          State = TParse::Data;
        }
        break;
    }
  }
}

void TTelnetProtocol::Command(uint8_t verb, uint8_t option, std::string& toNetwork) {
  // DO and DONT speak of our side, WILL and WONT of the server's, so the verb picks the table as
  // well as the wish.
  const bool ours = verb == Do || verb == Dont;
  const bool enable = verb == Do || verb == Will;
  TOptionState& state = ours ? Us[option] : Him[option];
  bool& queued = ours ? UsQueued[option] : HimQueued[option];
  const bool agree = ours ? WeDo(option) : TheyMay(option);
  const uint8_t yes = ours ? Will : Do, no = ours ? Wont : Dont;
  bool nowOn = false;

  if (enable) {
    switch (state) {
      case TOptionState::No:
        if (agree) {
          state = TOptionState::Yes;
          Put(toNetwork, {Iac, yes, option});
          nowOn = true;
        } else {
          // The state stays No, so a repeated offer is refused again. DO ECHO, for example, gets
          // WONT ECHO.
          Put(toNetwork, {Iac, no, option});
        }
        break;
      // Already on: silence here is what stops two sides from confirming each other forever.
      case TOptionState::Yes: break;
      case TOptionState::WantNo:
        // Our "no" was answered with a "yes": take it if we had changed our mind meanwhile.
        state = queued ? TOptionState::Yes : TOptionState::No;
        nowOn = queued;
        queued = false;
        break;
      case TOptionState::WantYes:
        if (queued) {
          state = TOptionState::WantNo;
          queued = false;
          Put(toNetwork, {Iac, no, option});
        } else {
          // This is the answer to our own request, so nothing is sent back: after WILL NAWS from
          // Start, DO NAWS just turns it on.
          state = TOptionState::Yes;
          nowOn = true;
        }
        break;
    }
  } else {
    switch (state) {
      case TOptionState::No: break;
      case TOptionState::Yes:
        state = TOptionState::No;
        // The server ended an option that was on, and this confirms it. In the No state the same
        // verb gets no reply.
        Put(toNetwork, {Iac, no, option});
        break;
      case TOptionState::WantNo:
        if (queued) {
          state = TOptionState::WantYes;
          queued = false;
          Put(toNetwork, {Iac, yes, option});
        } else {
          state = TOptionState::No;
        }
        break;
      case TOptionState::WantYes:
        // The server declined our request; its refusal needs no acknowledgement.
        state = TOptionState::No;
        queued = false;
        break;
    }
  }
  // Runs only on the change to on, so a repeated DO does not send the size again, and after any
  // WILL written above, so the server sees the agreement first.
  if (nowOn && ours && option == OptNaws) SendWindowSize(toNetwork);
}

void TTelnetProtocol::SubNegotiation(std::string& toNetwork) {
  // Two bytes are the least that can hold an option and its request; a cut-off buffer is ignored
  // whole.
  if (SubOverflow || SubBuffer.size() < 2) return;
  const auto option = static_cast<uint8_t>(SubBuffer[0]);
  const auto request = static_cast<uint8_t>(SubBuffer[1]);
  if (option == OptTtype && request == TtypeSend && Us[OptTtype] == TOptionState::Yes) {
    // For VT100 the reply is IAC SB 24 0, the five letters, IAC SE. Only the name goes through
    // PutSubByte, because doubling the framing IACs would turn them into data.
    Put(toNetwork, {Iac, Sb, OptTtype, TtypeIs});
    for (char c : TerminalType) PutSubByte(toNetwork, static_cast<uint8_t>(c));
    Put(toNetwork, {Iac, Se});
  }
}

void TTelnetProtocol::Send(std::string_view fromTerminal, std::string& toNetwork) const {
  const bool binaryOut = Us[OptBinary] == TOptionState::Yes;
  for (std::size_t i = 0; i < fromTerminal.size(); ++i) {
    const auto b = static_cast<uint8_t>(fromTerminal[i]);
    toNetwork.push_back(static_cast<char>(b));
    if (b == Iac) {
      toNetwork.push_back(static_cast<char>(b));
    } else if (b == '\r' && !binaryOut && (i + 1 == fromTerminal.size() || fromTerminal[i + 1] != '\n')) {
      toNetwork.push_back('\0');
    }
  }
}

void TTelnetProtocol::Resize(uint16_t columns, uint16_t rows, std::string& toNetwork) {
  if (columns == Columns && rows == Rows) return;
  // Stored even while NAWS is off, so that Command reports the current size if the server agrees
  // later.
  Columns = columns;
  Rows = rows;
  if (Us[OptNaws] == TOptionState::Yes) SendWindowSize(toNetwork);
}

void TTelnetProtocol::SendWindowSize(std::string& toNetwork) const {
  Put(toNetwork, {Iac, Sb, OptNaws});
  for (uint16_t v : {Columns, Rows}) {
    // High byte first: 80 by 24 goes out as 0 80 0 24, and a width of 255 as 0 255 255.
    PutSubByte(toNetwork, static_cast<uint8_t>(v >> 8));
    PutSubByte(toNetwork, static_cast<uint8_t>(v & 0xFF));
  }
  Put(toNetwork, {Iac, Se});
}

// Written straight to the network string; passed through Send, the IAC would be doubled and arrive
// as data.
void TTelnetProtocol::SendBreak(std::string& toNetwork) const { Put(toNetwork, {Iac, Brk}); }
void TTelnetProtocol::SendNop(std::string& toNetwork) const { Put(toNetwork, {Iac, Nop}); }

}  // namespace tavlin

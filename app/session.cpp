/*
 * Joins the comm line to the terminal that shows it: picks and builds the terminal for the current
 * port, feeds it what the line receives, and sends queued output when nothing holds it. Received
 * bytes pass the optional filter, then the tap, then the port's receive map, then the terminal.
 * Term owns the terminal, with Hz or Cell pointing at its concrete type, and Kind records what is
 * in use rather than what was asked for. FlushTransmit has to be called repeatedly, since it ticks
 * hang-ups and breaks along.
 */
#include "app/session.h"

#include <algorithm>
#include <array>

namespace tavlin {

namespace {

// Today's terminal's screen, as the far end is told it.
constexpr TScreenSize HzScreen{ScreenCols, ScreenRows};

bool HzTerminalHolds(THostEncoding encoding) {
  return encoding == THostEncoding::Gb2312 || encoding == THostEncoding::Hz;
}

}  // namespace

// Settles the emulation first, because the fixed screen size applies only if the tavlin terminal
// remains; an ansi one keeps the size asked for.
TPortTerminal TerminalInUse(const TPortTerminal& wanted) {
  TPortTerminal use = wanted;
  if (use.Emulation == TEmulation::Tavlin && !HzTerminalHolds(use.Encoding)) use.Emulation = TEmulation::Ansi;
  if (use.Emulation == TEmulation::Tavlin) use.Size = HzScreen;
  return use;
}

std::string TerminalInUseWarning(const TPortTerminal& wanted) {
  if (TerminalInUse(wanted).Emulation == wanted.Emulation) return {};
  return "encoding " + std::string(HostEncodingName(wanted.Encoding)) +
         " uses the ansi emulation: the tavlin terminal holds a byte a cell, which says GB2312 and HZ only";
}

TSession::TSession(ICommDriver& driver, const TTermSettings& settings, TBell& bell, TTermModes& modes,
                   TTermRequests& view, std::size_t historyLines, const TPortMap* ports)
    : Driver(driver),
      Settings(settings),
      Bell(bell),
      Modes(modes),
      View(view),
      Ports(ports),
      Link(driver, settings),
      Queue(Link),
      Kept(historyLines),
      CellKept(historyLines) {
  MakeTerminal(PortTerminal());
}

// CommPort '3' gives index 2. A kind set through ChoosePortTerminal wins over the port map's, and
// a port outside the table gets the defaults.
TPortTerminal TSession::PortTerminal() const {
  const int index = Settings.CommPort - '1';
  if (index < 0 || index >= static_cast<int>(Chosen.size())) return {};
  if (const auto& chosen = Chosen[static_cast<std::size_t>(index)]) return *chosen;
  return Ports ? Ports->Terminals[static_cast<std::size_t>(index)] : TPortTerminal{};
}

// A port outside the table is not remembered, but its terminal is still followed.
void TSession::ChoosePortTerminal(const TPortTerminal& kind) {
  const int index = Settings.CommPort - '1';
  if (index >= 0 && index < static_cast<int>(Chosen.size())) Chosen[static_cast<std::size_t>(index)] = kind;
  FollowTerminal(kind);
}

bool TSession::Holds(const TPortTerminal& wanted) const {
  const TPortTerminal use = TerminalInUse(wanted);
  if (!Term || use.Emulation != Kind.Emulation) return false;
  // Today's terminal is the same for GB2312 and HZ: the display decodes HZ, the input modes type it.
  return use.Emulation == TEmulation::Tavlin || use.Encoding == Kind.Encoding;
}

void TSession::FollowTerminal(const TPortTerminal& kind) {
  if (!Holds(kind)) {
    UseTerminal(kind);
    return;
  }
  // The screen and its size stay; only GB2312 and HZ can trade places here.
  Kind.Encoding = kind.Encoding;
  TellTerminal();
}

void TSession::MakeTerminal(const TPortTerminal& kind) {
  // The old terminal goes before Decode is replaced, as a cell terminal is built on that decoder.
  EndTerminal();
  Kind = TerminalInUse(kind);
  // Today's terminal decodes GB2312 and HZ itself when it paints; what is typed goes as GB2312,
  // with HZ's delimiters added by the input modes.
  const bool hz = Kind.Emulation == TEmulation::Tavlin;
  const THostEncoding encoding = hz ? THostEncoding::Gb2312 : Kind.Encoding;
  Decode = MakeHostDecoder(encoding);
  Encode = MakeHostEncoder(encoding);
  if (hz) {
    auto term = std::make_unique<THzTerminal>(Bell, Modes, View, &Kept);
    Hz = term.get();
    Term = std::move(term);
    return;
  }
  auto term = std::make_unique<TCellTerminal>(*Decode, View, Kind.Size.Cols, Kind.Size.Rows);
  TAnsiTerminal& ansi = term->Emulation();
  // The host's queries (DA, DSR) are answered behind whatever waits to go.
  ansi.SetAnswer([this](std::string_view answer) { Queue.Write(answer); });
  ansi.SetBell([this] { Bell.MessageBeep(0); });
  ansi.SetScrolledOff([this](std::span<const TCell> row) { CellKept.Keep(row); });
  Cell = term.get();
  Term = std::move(term);
}

void TSession::UseTerminal(const TPortTerminal& kind) {
  MakeTerminal(kind);
  TellTerminal();
}

void TSession::ResizeTerminal(int cols, int rows) {
  if (!Cell) return;
  // Clamped before the comparison, so repeated out-of-range requests neither resize nor tell the
  // driver again.
  cols = std::clamp(cols, 1, TScreenSize::MaxSide);
  rows = std::clamp(rows, 1, TScreenSize::MaxSide);
  if (cols == Kind.Size.Cols && rows == Kind.Size.Rows) return;
  Cell->Emulation().Resize(cols, rows);
  // Read back from the terminal, so Kind holds the size it really took.
  Kind.Size = {Cell->Cols(), Cell->Rows()};
  TellTerminal();
}

void TSession::TellTerminal() {
  if (!Term || !Link.IsOpen()) return;
  Driver.SetTerminal(Link.PortId(), TerminalTypeName(Kind.Emulation), Kind.Size.Cols, Kind.Size.Rows);
}

// Hz and Cell point into Term, so they are cleared with it.
void TSession::EndTerminal() {
  Term.reset();
  Hz = nullptr;
  Cell = nullptr;
}

void TSession::FlushTransmit(THangUp::TTime now) {
  Hanging.Tick(Link, now);
  Breaking.Tick(Link, now);
  // Asked after the ticks, so a hang-up or break that just ended can let the queue go out in this
  // same call.
  Queue.Hold(Held());
  Queue.Flush();
}

void TSession::HangUp(const TTermModes& modes, THangUp::TTime now) {
  Hanging.Start(Link, modes, now);
  Queue.Hold(Held());
}

void TSession::SendBreak(THangUp::TTime now) {
  Breaking.Start(Link, now);
  Queue.Hold(Held());
}

// The sooner of the two when both run, so a caller that waits this long ticks in time; empty when
// neither runs.
std::optional<std::chrono::milliseconds> TSession::HeldRemaining(THangUp::TTime now) const {
  const auto hang = Hanging.Remaining(now), brk = Breaking.Remaining(now);
  if (hang && brk) return std::min(*hang, *brk);
  return hang ? hang : brk;
}

void TSession::HoldForTransfer(bool held) {
  TransferHolds = held;
  Queue.Hold(Held());
}

bool TSession::Receive(uint32_t waiting, const std::function<void(const Byte*, std::size_t)>& tap) {
  // The waiting bytes are read in pieces rather than one call a byte, and applied in order: the
  // screen and every request to the view come out as byte by byte, at a fraction of the cost.
  std::array<Byte, 16384> chunk;
  for (uint32_t i = 0; i < waiting;) {
    const int want = static_cast<int>(std::min<uint32_t>(waiting - i, chunk.size()));
    int got = Link.Read(chunk.data(), want);
    // Pieces read earlier in this call have already reached the terminal.
    if (got == 0) return false;
    if (got < 0) got = 1;  // a byte that came with a line error still counts as received
    i += static_cast<uint32_t>(got);
    // The filter may shorten, rewrite or swallow a piece; the tap sees its result, before the
    // receive map is applied.
    if (ReceiveFilter) {
      const std::string kept = ReceiveFilter(
          std::string_view(reinterpret_cast<const char*>(chunk.data()), static_cast<std::size_t>(got)));
      if (kept.empty()) continue;
      const Byte* bytes = reinterpret_cast<const Byte*>(kept.data());
      if (tap) tap(bytes, kept.size());
      ToTerminal(bytes, kept.size());
      continue;
    }
    if (tap) tap(chunk.data(), static_cast<std::size_t>(got));
    ToTerminal(chunk.data(), static_cast<std::size_t>(got));
  }
  return true;
}

TPortLine TSession::Line() const {
  const int index = Settings.CommPort - '1';
  if (!Ports || index < 0 || index >= static_cast<int>(Ports->Lines.size())) return {};
  return Ports->Lines[static_cast<std::size_t>(index)];
}

// Echoed text takes the receive map like the host's bytes, but not the filter or the tap.
void TSession::Echo(std::string_view sent) {
  if (!Line().LocalEcho || !Link.IsOpen() || !Term) return;
  ToTerminal(reinterpret_cast<const Byte*>(sent.data()), sent.size());
}

// Term must exist: Echo checks it, Receive relies on its caller.
void TSession::ToTerminal(const Byte* bytes, std::size_t count) {
  const TReceiveMap map = Line().Receive;
  if (!map.Any()) {
    Term->Receive(bytes, count);
    return;
  }
  Mapped.clear();
  MapReceived(map, std::string_view(reinterpret_cast<const char*>(bytes), count), Mapped);
  Term->Receive(reinterpret_cast<const Byte*>(Mapped.data()), Mapped.size());
}

}  // namespace tavlin

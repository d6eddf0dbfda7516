#include "app/session.h"

#include <algorithm>
#include <array>

namespace tavlin {

TSession::TSession(ICommDriver& driver, const TTermSettings& settings, TBell& bell, TTermModes& modes,
                   TTermRequests& view, std::size_t historyLines, const TPortMap* ports)
    : Settings(settings),
      Ports(ports),
      Link(driver, settings),
      Queue(Link),
      Kept(historyLines),
      Term(std::make_unique<THzTerminal>(bell, modes, view, &Kept)) {}

void TSession::FlushTransmit(THangUp::TTime now) {
  Hanging.Tick(Link, now);
  Breaking.Tick(Link, now);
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
    if (got == 0) return false;
    if (got < 0) got = 1;  // a byte that came with a line error still counts as received
    i += static_cast<uint32_t>(got);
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

void TSession::Echo(std::string_view sent) {
  if (!Line().LocalEcho || !Link.IsOpen() || !Term) return;
  ToTerminal(reinterpret_cast<const Byte*>(sent.data()), sent.size());
}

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

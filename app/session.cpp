#include "app/session.h"

#include <algorithm>
#include <array>

namespace tavlin {

TSession::TSession(ICommDriver& driver, const TTermSettings& settings, TBell& bell, TTermModes& modes,
                   TTermRequests& view, std::size_t historyLines)
    : Link(driver, settings),
      Queue(Link),
      Kept(historyLines),
      Term(std::make_unique<THzTerminal>(bell, modes, view, &Kept)) {}

void TSession::FlushTransmit(THangUp::TTime now) {
  Hanging.Tick(Link, now);
  Breaking.Tick(Link, now);
  Queue.Hold(Hanging.Holding() || Breaking.Holding());
  Queue.Flush();
}

void TSession::HangUp(const TTermModes& modes, THangUp::TTime now) {
  Hanging.Start(Link, modes, now);
  Queue.Hold(Hanging.Holding() || Breaking.Holding());
}

void TSession::SendBreak(THangUp::TTime now) {
  Breaking.Start(Link, now);
  Queue.Hold(Hanging.Holding() || Breaking.Holding());
}

std::optional<std::chrono::milliseconds> TSession::HeldRemaining(THangUp::TTime now) const {
  const auto hang = Hanging.Remaining(now), brk = Breaking.Remaining(now);
  if (hang && brk) return std::min(*hang, *brk);
  return hang ? hang : brk;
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
    if (tap) tap(chunk.data(), static_cast<std::size_t>(got));
    Term->Receive(chunk.data(), static_cast<std::size_t>(got));
    i += static_cast<uint32_t>(got);
  }
  return true;
}

}  // namespace tavlin

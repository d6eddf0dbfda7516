/*
 * Writes the modem's command text and times two line signals, DTR held low and the break. Nothing
 * here waits: Start sets the signal and stores a deadline (none when hanging up to quit), the
 * first Tick at or past it restores the signal, and Remaining says how long that is off. The
 * deadline is also the state: an empty one means nothing is pending.
 */
#include "comm/modem.h"

#include <string>

namespace tavlin {
std::string ModemInitText(const TTermSettings& settings) {
  return settings.ModemInit.empty() ? std::string() : settings.ModemInit + "\r";
}

void SendModemInit(ILineWriter& line, const TTermSettings& settings) {
  if (!line.IsOpen() || settings.ModemInit.empty()) return;
  line.Write(settings.ModemInit);
  line.Write("\r");
}

std::string DialText(const TTermSettings& settings) {
  return settings.DialPrefix + settings.PhoneNumber + "\r\n";
}

void SendDial(ILineWriter& line, const TTermSettings& settings) {
  if (!line.IsOpen()) return;
  line.Write(settings.DialPrefix);
  line.Write(settings.PhoneNumber + "\r\n");
}

void THangUp::Start(TPortLink& port, const TTermModes& modes, TTime now) {
  if (!port.IsOpen()) return;
  port.SetDtr(false);
  Port = port.PortId();
  // Quitting: DTR stays low, and a raise still to come from an earlier Hang Up is off.
  if (modes.Quitting)
    RaiseAt.reset();
  else
    RaiseAt = now + DtrLowTime;
}

bool THangUp::Tick(TPortLink& port, TTime now) {
  if (!RaiseAt) return false;
  // The link now has another port, whose DTR was not lowered here, so the pending raise is
  // dropped.
  if (port.PortId() != Port) {
    RaiseAt.reset();
    return false;
  }
  if (now < *RaiseAt) return false;
  RaiseAt.reset();
  port.SetDtr(true);
  return true;
}

void TSendBreak::Start(TPortLink& port, TTime now) {
  // A second Start during a break is ignored and does not lengthen it, unlike THangUp::Start,
  // which counts anew.
  if (!port.IsOpen() || EndAt) return;
  port.SetBreak(true);
  Port = port.PortId();
  EndAt = now + BreakTime;
}

bool TSendBreak::Tick(TPortLink& port, TTime now) {
  if (!EndAt) return false;
  if (port.PortId() != Port) {
    EndAt.reset();
    return false;
  }
  if (now < *EndAt) return false;
  EndAt.reset();
  port.SetBreak(false);
  return true;
}

std::optional<std::chrono::milliseconds> TSendBreak::Remaining(TTime now) const {
  if (!EndAt) return std::nullopt;
  if (now >= *EndAt) return std::chrono::milliseconds(0);
  return std::chrono::ceil<std::chrono::milliseconds>(*EndAt - now);
}

std::optional<std::chrono::milliseconds> THangUp::Remaining(TTime now) const {
  if (!RaiseAt) return std::nullopt;
  if (now >= *RaiseAt) return std::chrono::milliseconds(0);
  // Rounded up so that a wait of this length does not end before the deadline: 0.4 ms left gives 1
  // ms, where 0 would make the caller spin.
  return std::chrono::ceil<std::chrono::milliseconds>(*RaiseAt - now);
}

}  // namespace tavlin

#pragma once
// The modem commands: they only write AT text or move DTR; the modem's answers arrive like any
// other received text. Without a port they do nothing at all. The text goes to the line the
// caller hands them (the window's transmit queue, which keeps what the port cannot take yet).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "comm/port_link.h"
#include "core/term_modes.h"
#include "settings/term_settings.h"

namespace tavlin {

// How long Hang Up holds DTR low: modems want tens of milliseconds and often more before they
// notice; a whole second is what every modem takes for a hang-up.
inline constexpr std::chrono::milliseconds DtrLowTime{1000};

// ModemInit and a carriage return; nothing at all when ModemInit is empty.
std::string ModemInitText(const TTermSettings& settings);
void SendModemInit(ILineWriter& line, const TTermSettings& settings);
// DialPrefix, then PhoneNumber with 13 10. The stored number is not changed.
std::string DialText(const TTermSettings& settings);
void SendDial(ILineWriter& line, const TTermSettings& settings);

// How long Send Break holds the line at space: what tcsendbreak gives, and what boot loaders and a
// Linux console's magic SysRq take for a break.
inline constexpr std::chrono::milliseconds BreakTime{300};

// Send Break on the caller's clock, as Hang Up holds DTR: Start begins the break and the first Tick
// BreakTime later ends it. While it lasts the caller holds back what it would send.
class TSendBreak {
 public:
  using TTime = std::chrono::steady_clock::time_point;

  void Start(TPortLink& port, TTime now);
  // Ends the break once its time has come; true when it did. A port closed meanwhile ends nothing.
  bool Tick(TPortLink& port, TTime now);
  bool Holding() const { return EndAt.has_value(); }
  std::optional<std::chrono::milliseconds> Remaining(TTime now) const;

 private:
  std::optional<TTime> EndAt;
  int16_t Port = NoPort;
};

// Hang Up without a pause on the caller's thread, which goes on receiving and drawing meanwhile:
// Start drops DTR and, unless the program is quitting, the first Tick DtrLowTime later raises it
// again. While it is held low the caller holds back what it would send, and sends it after.
class THangUp {
 public:
  using TTime = std::chrono::steady_clock::time_point;

  // Without a port, nothing. Again while DTR is held low: dropped again, and held from now.
  void Start(TPortLink& port, const TTermModes& modes, TTime now);
  // Raises DTR once its time has come; true when it did. The port it was dropped on closed
  // meanwhile (the link's id differs): nothing is raised, and nothing is held any more.
  bool Tick(TPortLink& port, TTime now);
  bool Holding() const { return RaiseAt.has_value(); }
  // How long until Tick has something to do, rounded up; nullopt while nothing is held.
  std::optional<std::chrono::milliseconds> Remaining(TTime now) const;

 private:
  std::optional<TTime> RaiseAt;
  int16_t Port = NoPort;
};

}  // namespace tavlin

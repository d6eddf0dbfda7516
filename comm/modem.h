#pragma once
// The modem commands: they only write AT text or move DTR; the modem's answers arrive like any
// other received text. Without a port (a negative id) they do nothing at all.
#include <chrono>
#include <cstdint>

#include "core/term_modes.h"
#include "platform/clock.h"
#include "platform/comm_driver.h"
#include "settings/term_settings.h"

namespace tavlin {

// How long Hang Up holds DTR low: modems want tens of milliseconds and often more before they
// notice; a whole second is what every modem takes for a hang-up.
inline constexpr std::chrono::milliseconds DtrLowTime{1000};

// ModemInit and a carriage return; nothing at all when ModemInit is empty.
void SendModemInit(ICommDriver& driver, const TTermSettings& settings, int16_t commId);
// DialPrefix, then PhoneNumber with 13 10. The stored number is not changed.
void SendDial(ICommDriver& driver, const TTermSettings& settings, int16_t commId);
// Drops DTR; unless modes.Quitting, holds it low for DtrLowTime and raises it again.
void HangUp(ICommDriver& driver, IClock& clock, int16_t commId, const TTermModes& modes);

}  // namespace tavlin

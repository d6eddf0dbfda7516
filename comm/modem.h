#pragma once
// The modem commands: they only write AT text or move DTR; the modem's answers arrive like any
// other received text. Without a port they do nothing at all. The text goes to the line the
// caller hands them (the window's transmit queue, which keeps what the port cannot take yet).
#include <chrono>
#include <cstdint>

#include "comm/port_link.h"
#include "core/term_modes.h"
#include "platform/clock.h"
#include "settings/term_settings.h"

namespace tavlin {

// How long Hang Up holds DTR low: modems want tens of milliseconds and often more before they
// notice; a whole second is what every modem takes for a hang-up.
inline constexpr std::chrono::milliseconds DtrLowTime{1000};

// ModemInit and a carriage return; nothing at all when ModemInit is empty.
void SendModemInit(ILineWriter& line, const TTermSettings& settings);
// DialPrefix, then PhoneNumber with 13 10. The stored number is not changed.
void SendDial(ILineWriter& line, const TTermSettings& settings);
// Drops DTR; unless modes.Quitting, holds it low for DtrLowTime and raises it again.
void HangUp(TPortLink& port, IClock& clock, const TTermModes& modes);

}  // namespace tavlin

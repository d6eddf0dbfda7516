#pragma once
// The modem commands: they only write AT text or move DTR; the modem's answers arrive like any
// other received text.
#include <cstdint>

#include "platform/clock.h"
#include "platform/comm_driver.h"
#include "settings/term_settings.h"

namespace tavlin {

// Set once the user confirmed quitting with hang-up; Hang Up then leaves DTR low and does not pause.
inline bool Quitting = false;

// ModemInit and a carriage return; nothing at all when ModemInit is empty.
void SendModemInit(ICommDriver& driver, const TTermSettings& settings, int16_t commId);
// DialPrefix, then PhoneNumber with 13 10. The stored number is not changed.
void SendDial(ICommDriver& driver, const TTermSettings& settings, int16_t commId);
// Drops DTR; unless Quitting, waits for the seconds of the time of day to change and raises it again.
void HangUp(ICommDriver& driver, IClock& clock, int16_t commId);

}  // namespace tavlin

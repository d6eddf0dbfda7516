#include "comm/modem.h"

#include <string>

namespace tavlin {

void SendModemInit(ILineWriter& line, const TTermSettings& settings) {
  if (!line.IsOpen() || settings.ModemInit.empty()) return;
  line.Write(settings.ModemInit);
  line.Write("\r");
}

void SendDial(ILineWriter& line, const TTermSettings& settings) {
  if (!line.IsOpen()) return;
  line.Write(settings.DialPrefix);
  line.Write(settings.PhoneNumber + "\r\n");
}

void HangUp(TPortLink& port, IClock& clock, const TTermModes& modes) {
  if (!port.IsOpen()) return;
  port.SetDtr(false);
  if (modes.Quitting) return;
  clock.Pause(DtrLowTime);
  port.SetDtr(true);
}

}  // namespace tavlin

/*
 * Turns settings into writes and DTR changes on the port driver. Each command tests the port id
 * itself because Write does not, so a new command needs that test before its first Write.
 */
#include "comm/modem.h"

#include <string>

namespace tavlin {
namespace {

void Write(ICommDriver& driver, int16_t commId, const std::string& bytes) {
  driver.WriteComm(commId, reinterpret_cast<const Byte*>(bytes.data()), static_cast<int>(bytes.size()));
}

}  // namespace

void SendModemInit(ICommDriver& driver, const TTermSettings& settings, int16_t commId) {
  if (commId < 0 || settings.ModemInit.empty()) return;
  Write(driver, commId, settings.ModemInit);
  Write(driver, commId, "\r");
}

void SendDial(ICommDriver& driver, const TTermSettings& settings, int16_t commId) {
  if (commId < 0) return;
  Write(driver, commId, settings.DialPrefix);
  // With prefix ATDT and number 5550100 the driver gets two writes, ATDT and then the number with
  // its line ending; an empty number still sends the line ending.
  Write(driver, commId, settings.PhoneNumber + "\r\n");
}

void HangUp(ICommDriver& driver, IClock& clock, int16_t commId, const TTermModes& modes) {
  if (commId < 0) return;
  driver.EscapeCommFunction(commId, CLRDTR);
  if (modes.Quitting) return;
  clock.Pause(DtrLowTime);
  driver.EscapeCommFunction(commId, SETDTR);
}

}  // namespace tavlin

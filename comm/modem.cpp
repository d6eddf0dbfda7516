#include "comm/modem.h"

#include <string>

namespace tavlin {
namespace {

void Write(ICommDriver& driver, int16_t commId, const std::string& bytes) {
  driver.WriteComm(commId, reinterpret_cast<const Byte*>(bytes.data()), static_cast<int>(bytes.size()));
}

}  // namespace

std::string ModemInitText(const TTermSettings& settings) {
  return settings.ModemInit.empty() ? std::string() : settings.ModemInit + "\r";
}

void SendModemInit(ICommDriver& driver, const TTermSettings& settings, int16_t commId) {
  if (commId < 0 || settings.ModemInit.empty()) return;
  Write(driver, commId, settings.ModemInit);
  Write(driver, commId, "\r");
}

std::string DialText(const TTermSettings& settings) {
  return settings.DialPrefix + settings.PhoneNumber + "\r\n";
}

void SendDial(ICommDriver& driver, const TTermSettings& settings, int16_t commId) {
  if (commId < 0) return;
  Write(driver, commId, settings.DialPrefix);
  Write(driver, commId, settings.PhoneNumber + "\r\n");
}

void THangUp::Start(ICommDriver& driver, int16_t commId, const TTermModes& modes, TTime now) {
  if (commId < 0) return;
  driver.EscapeCommFunction(commId, CLRDTR);
  Port = commId;
  // Quitting: DTR stays low, and a raise still to come from an earlier Hang Up is off.
  if (modes.Quitting)
    RaiseAt.reset();
  else
    RaiseAt = now + DtrLowTime;
}

bool THangUp::Tick(ICommDriver& driver, int16_t commId, TTime now) {
  if (!RaiseAt) return false;
  if (commId != Port) {
    RaiseAt.reset();
    return false;
  }
  if (now < *RaiseAt) return false;
  RaiseAt.reset();
  driver.EscapeCommFunction(commId, SETDTR);
  return true;
}

std::optional<std::chrono::milliseconds> THangUp::Remaining(TTime now) const {
  if (!RaiseAt) return std::nullopt;
  if (now >= *RaiseAt) return std::chrono::milliseconds(0);
  return std::chrono::ceil<std::chrono::milliseconds>(*RaiseAt - now);
}

}  // namespace tavlin

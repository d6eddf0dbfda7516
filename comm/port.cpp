#include "comm/port.h"

#include <algorithm>
#include <cstring>

namespace tavlin {

std::string CommDeviceName(const TTermSettings& settings) {
  char name[5] = "Com ";
  name[3] = settings.CommPort;
  return std::string(name);  // as a C string: a '\0' port character ends the name
}

std::string CommDefinitionString(const TTermSettings& settings) {
  char definition[14] = "com?:??,?,?,?";
  // The decimal text of BaudCode with room for five characters; its terminator may land at
  // position 6 and so end the string after one digit.
  char baud[6] = {};
  std::string digits = std::to_string(settings.BaudCode);
  std::memcpy(baud, digits.data(), std::min<std::size_t>(digits.size(), 5));
  definition[3] = settings.CommPort;
  definition[5] = baud[0];
  definition[6] = baud[1];
  definition[8] = settings.ParityChar;
  definition[10] = settings.DataBitsChar;
  definition[12] = settings.StopBitsChar;
  return std::string(definition);
}

void OpenCommPort(ICommDriver& driver, const TTermSettings& settings, int16_t& commId) {
  int id = driver.OpenComm(CommDeviceName(settings), ReceiveQueueSize, TransmitQueueSize);
  if (id < 0) return;
  commId = static_cast<int16_t>(id);
  ApplyLineSettings(driver, settings, commId);
}

void ApplyLineSettings(ICommDriver& driver, const TTermSettings& settings, int16_t commId) {
  if (commId < 0) return;
  DCB dcb;
  if (driver.BuildCommDCB(CommDefinitionString(settings), dcb) < 0) return;
  dcb.Id = static_cast<uint8_t>(commId & 0xFF);
  driver.SetCommState(dcb);
}

void CloseCommPort(ICommDriver& driver, int16_t& commId) {
  if (commId >= 0) driver.CloseComm(commId);
  commId = NoPort;
}

}  // namespace tavlin

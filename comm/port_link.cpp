/*
 * Forwards each port operation to the driver, using the held Id or, for the speed calls, the
 * device name built from the settings. Open and Close pass Id by reference, so the port functions
 * update it in place.
 */
#include "comm/port_link.h"

#include "comm/port.h"

namespace tavlin {

void TPortLink::Open() { OpenCommPort(Driver, Settings, Id); }

void TPortLink::Close() { CloseCommPort(Driver, Id); }

// The qualifier is needed: unqualified, the name would find this member instead of the free
// function.
void TPortLink::ApplyLineSettings() { tavlin::ApplyLineSettings(Driver, Settings, Id); }

uint32_t TPortLink::MappedSpeed() const { return Driver.MappedSpeed(CommDeviceName(Settings)); }

void TPortLink::UseSettingsSpeed() { Driver.DropMappedSpeed(CommDeviceName(Settings)); }

TTransmitRoom TPortLink::Room() {
  if (!IsOpen()) return {};
  return TransmitRoom(Driver, Id);
}

std::size_t TPortLink::Write(std::string_view bytes) {
  if (!IsOpen() || bytes.empty()) return 0;
  const int accepted =
      Driver.WriteComm(Id, reinterpret_cast<const Byte*>(bytes.data()), static_cast<int>(bytes.size()));
  // A negative result becomes 0 and a count above the size offered is cut to it: of 10 bytes, -3
  // gives 0 and 12 gives 10.
  return accepted > 0 ? std::min(static_cast<std::size_t>(accepted), bytes.size()) : 0;
}

uint32_t TPortLink::Waiting() {
  COMSTAT status;
  Driver.GetCommError(Id, &status);
  return status.cbInQue;
}

void TPortLink::SetDtr(bool high) {
  if (IsOpen()) Driver.EscapeCommFunction(Id, high ? SETDTR : CLRDTR);
}

void TPortLink::SetBreak(bool on) {
  if (IsOpen()) Driver.EscapeCommFunction(Id, on ? SETBREAK : CLRBREAK);
}

}  // namespace tavlin

/*
 * Turns the window's port operations into driver calls; Settings names the device, and CommId, a
 * reference to the window's field, holds the open port.
 */
#include "app/window_port.h"

#include "comm/port.h"

namespace tavlin {

void TWindowPort::Open() { OpenCommPort(Driver, Settings, CommId); }

void TWindowPort::Close() { CloseCommPort(Driver, CommId); }

// Without the qualifier the name would find this member, which takes no arguments.
void TWindowPort::ApplyLineSettings() { tavlin::ApplyLineSettings(Driver, Settings, CommId); }

uint32_t TWindowPort::MappedSpeed() const { return Driver.MappedSpeed(CommDeviceName(Settings)); }

void TWindowPort::UseSettingsSpeed() { Driver.DropMappedSpeed(CommDeviceName(Settings)); }

void TWindowPort::Write(std::string_view bytes) {
  if (CommId < 0 || bytes.empty()) return;
  Driver.WriteComm(CommId, reinterpret_cast<const Byte*>(bytes.data()), static_cast<int>(bytes.size()));
}

}  // namespace tavlin

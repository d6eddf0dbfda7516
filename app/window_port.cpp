/*
 * Passes the window's own CommId to the port functions, so an open or close shows there directly.
 */
#include "app/window_port.h"

#include "comm/port.h"

namespace tavlin {

void TWindowPort::Open() { OpenCommPort(Driver, Settings, CommId); }

void TWindowPort::Close() { CloseCommPort(Driver, CommId); }

// Without the tavlin:: the name would find this member, not the free function.
void TWindowPort::ApplyLineSettings() { tavlin::ApplyLineSettings(Driver, Settings, CommId); }

void TWindowPort::Write(std::string_view bytes) {
  if (CommId < 0 || bytes.empty()) return;
  Driver.WriteComm(CommId, reinterpret_cast<const Byte*>(bytes.data()), static_cast<int>(bytes.size()));
}

}  // namespace tavlin

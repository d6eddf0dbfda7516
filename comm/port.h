#pragma once
// Opening the port that the settings name, giving it their line settings, and closing it.
#include <cstdint>
#include <string>

#include "platform/comm_driver.h"
#include "settings/term_settings.h"

namespace tavlin {

inline constexpr std::size_t ReceiveQueueSize = 1024;
inline constexpr std::size_t TransmitQueueSize = 4096;

// "Com1".."Com4": "Com" and the CommPort character (just "Com" when it has none).
std::string CommDeviceName(const TTermSettings& settings);
// "com1:24,n,8,1": the template "com?:??,?,?,?" filled in; read as a C string, so a missing
// character or a one-digit BaudCode ends it early.
std::string CommDefinitionString(const TTermSettings& settings);

// Opens the named port and applies the line settings; on failure commId keeps its value.
void OpenCommPort(ICommDriver& driver, const TTermSettings& settings, int16_t& commId);
// Sets the line settings on the open port; a definition the driver refuses leaves the port as it was.
void ApplyLineSettings(ICommDriver& driver, const TTermSettings& settings, int16_t commId);
// CloseComm when a port is open, then commId is NoPort.
void CloseCommPort(ICommDriver& driver, int16_t& commId);

}  // namespace tavlin

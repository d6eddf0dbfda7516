#pragma once
// What the user is told of a port: its name and device, the line in use, and its state, with the
// reason in a few words when it could not be opened.
#include <string>
#include <string_view>

#include "platform/comm_driver.h"

namespace tavlin {

// "no such device", "in use by PID 1234", "permission denied: join the group dialout", ...
std::string OpenFailureText(const TOpenError& error);
// "Com1 /dev/ttyUSB0"
std::string PortText(std::string_view name, const TPortCondition& port);
// "115200 8N1, RTS/CTS" for an open port whose line is set; "" otherwise.
std::string LineText(const TPortCondition& port);
// "open", "not open: <reason>", "device gone", "waiting for /dev/ttyUSB0" (with what holds it back,
// when the device is there but cannot be opened yet) or "not open".
std::string PortStateText(const TPortCondition& port);
// "12 bytes lost" when the device lost any, else "".
std::string LostBytesText(const TPortCondition& port);

}  // namespace tavlin

#pragma once
// Line speeds without a termios constant of their own (250000 for 3D printers and DMX, 74880 for an
// ESP8266's boot messages, 31250 for MIDI): set as a number through termios2 and BOTHER, as picocom
// does. Apart from termios_comm.cpp because <asm/termbits.h> and <termios.h> cannot meet.
#include <cstdint>
#include <optional>

namespace tavlin {

// Gives the open tty fd this input and output speed, leaving its other settings; false (errno set)
// when the device refuses.
bool SetSpeedAsNumber(int fd, uint32_t speed);
// The output speed the device reports it runs at, in bit/s; nullopt when it tells none.
std::optional<uint32_t> DeviceSpeed(int fd);

}  // namespace tavlin

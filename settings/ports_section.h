#pragma once
// The port map (platform/port_map.h) as the user sets it: the "Ports" section of the settings file
// ("Com1=/dev/ttyUSB0", "Com1 Speed=115200", "Com1 Flow=rtscts", "Com1 Encoding=gbk"), read at
// start; only a port's encoding and emulation are ever written (chosen from the menu), key by key,
// so a hand-made mapping survives every save; --device COMn=PATH[,SPEED[,FLOW[,ENCODING]]]
// overrides a port's entry per run.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/comm_driver.h"
#include "platform/port_map.h"
#include "platform/profile.h"

namespace tavlin {

inline constexpr const char* PortsSection = "Ports";

// A speed a serial line takes (50 to 4000000), in decimal ("115200"); nullopt for anything else.
std::optional<uint32_t> ParseLineSpeed(std::string_view text);
// "none", "rtscts" or "xonxoff", in any case; nullopt for anything else.
std::optional<TFlowControl> ParseFlowWord(std::string_view text);

// The defaults, replaced by the keys "Com1".."Com4", "Com1 Speed".., "Com1 Flow".. that the file
// holds. A speed or flow word that is not understood is left out, and a sentence saying so is added
// to problems.
TPortMap LoadPortMap(const TProfileText& iniFile, std::vector<std::string>& problems);
TPortMap LoadPortMap(const std::string& iniPath, std::vector<std::string>& problems);

// Applies one "--device" value "COMn=PATH[,SPEED[,FLOW[,ENCODING]]]" (n 1..4, "COM" in any case,
// PATH not empty and without a comma; SPEED and FLOW may be empty before a field that follows): the
// port's device, speed, flow and terminal all come from it (the terminal the default one but for
// its encoding). False, with the reason in why, if bad; the map is then unchanged.
bool ApplyDeviceOption(TPortMap& map, std::string_view value, std::string* why = nullptr);

// Writes the port's ("1".."4") "Encoding" and "Emulation" keys, every other line kept. False, with
// why, when the file was not written.
bool SavePortTerminal(const std::string& iniPath, char port, const TPortTerminal& terminal,
                      std::string* why = nullptr);

}  // namespace tavlin

#pragma once
// Which device each of Com1..Com4 is: the "Ports" section of the settings file, read at start and
// never written, so a hand-made mapping survives every save; --device COMn=PATH overrides it per run.
#include <array>
#include <string>
#include <string_view>

#include "platform/profile.h"

namespace tavlin {

inline constexpr const char* PortsSection = "Ports";

struct TPortMap {
  std::array<std::string, 4> Devices{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
};

// The defaults, replaced by the keys "Com1".."Com4" that the file holds.
TPortMap LoadPortMap(const TProfileText& iniFile);
TPortMap LoadPortMap(const std::string& iniPath);

// Applies one "--device" value "COMn=PATH" (n 1..4, "COM" in any case, PATH not empty); false if bad.
bool ApplyDeviceOption(TPortMap& map, std::string_view value);

}  // namespace tavlin

/*
 * Builds the table of four devices from defaults and the settings file, and lets a command-line
 * value replace one entry.
 */
#include "settings/port_map.h"

#include <climits>

#include "platform/profile.h"

namespace tavlin {

TPortMap LoadPortMap(const std::string& iniPath) { return LoadPortMap(ReadPrivateProfile(iniPath)); }

TPortMap LoadPortMap(const TProfileText& iniFile) {
  TPortMap map;
  for (std::size_t i = 0; i < map.Devices.size(); ++i) {
    std::string key = "Com" + std::to_string(i + 1);
    // The present entry is passed as the fallback, so a missing key keeps its default.
    map.Devices[i] = GetPrivateProfileString(PortsSection, key, map.Devices[i], PATH_MAX, iniFile);
  }
  return map;
}

bool ApplyDeviceOption(TPortMap& map, std::string_view value) {
  // The shortest valid value has six characters, as in COM1=x; checking this first makes the
  // indexing below valid.
  if (value.size() < 6 || value[4] != '=') return false;
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  if (lower(value[0]) != 'c' || lower(value[1]) != 'o' || lower(value[2]) != 'm') return false;
  if (value[3] < '1' || value[3] > '4') return false;
  std::string_view path = value.substr(5);
  if (path.find('\0') != std::string_view::npos) return false;
  // COM3=/dev/ttyUSB0 sets index 2.
  map.Devices[static_cast<std::size_t>(value[3] - '1')] = std::string(path);
  return true;
}

}  // namespace tavlin

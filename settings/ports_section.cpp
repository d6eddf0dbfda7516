#include "settings/ports_section.h"

#include "platform/line_address.h"

#include <charconv>
#include <climits>
#include <tuple>

#include "core/ascii.h"
#include "platform/profile.h"

namespace tavlin {
namespace {

constexpr const char* SpeedProblem =
    "not a speed a serial line takes (50 to 4000000, such as 9600 or 115200)";
constexpr const char* FlowProblem = "not a flow control (none, rtscts or xonxoff)";
// A value no key can have: tells a missing key from a present one.
constexpr const char* Absent = "\x01";

// The port's "Receive LF", "Receive CR", "Send Return" and "Local Echo" keys into line; a value not
// understood is told and left out.
void ReadLineKeys(const TProfileText& iniFile, const std::string& port, const std::string& where,
                  TPortLine& line, std::vector<std::string>& problems) {
  auto read = [&](const char* key) {
    return GetPrivateProfileString(PortsSection, port + key, Absent, 64, iniFile);
  };
  auto tell = [&](const char* key, const std::string& value, const char* words) {
    problems.push_back(where + port + key + "=" + value + ": not " + words + "; the key is left out");
  };
  // Each map is a choice between the byte as received and CR LF.
  for (auto [key, byte, into] : {std::tuple{" Receive LF", "lf", &line.Receive.LfAsCrLf},
                                 std::tuple{" Receive CR", "cr", &line.Receive.CrAsCrLf}}) {
    const std::string value = read(key);
    if (value == Absent) continue;
    if (EqualsIgnoringAsciiCase(value, "crlf") || EqualsIgnoringAsciiCase(value, byte))
      *into = EqualsIgnoringAsciiCase(value, "crlf");
    else
      tell(key, value, byte == std::string_view("lf") ? "crlf or lf" : "crlf or cr");
  }
  if (const std::string value = read(" Send Return"); value != Absent) {
    if (auto sends = ParseReturnSends(value))
      line.Return = *sends;
    else
      tell(" Send Return", value, "cr, crlf or lf");
  }
  if (const std::string value = read(" Local Echo"); value != Absent) {
    if (EqualsIgnoringAsciiCase(value, "on") || EqualsIgnoringAsciiCase(value, "off"))
      line.LocalEcho = EqualsIgnoringAsciiCase(value, "on");
    else
      tell(" Local Echo", value, "on or off");
  }
}

}  // namespace

std::optional<uint32_t> ParseLineSpeed(std::string_view text) {
  uint32_t speed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), speed);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !IsLineSpeed(speed))
    return std::nullopt;
  return speed;
}

std::optional<TFlowControl> ParseFlowWord(std::string_view text) {
  if (EqualsIgnoringAsciiCase(text, "none")) return TFlowControl::None;
  if (EqualsIgnoringAsciiCase(text, "rtscts")) return TFlowControl::RtsCts;
  if (EqualsIgnoringAsciiCase(text, "xonxoff")) return TFlowControl::XonXoff;
  return std::nullopt;
}

TPortMap LoadPortMap(const std::string& iniPath, std::vector<std::string>& problems) {
  return LoadPortMap(ReadPrivateProfile(iniPath), problems);
}

TPortMap LoadPortMap(const TProfileText& iniFile, std::vector<std::string>& problems) {
  TPortMap map;
  for (std::size_t i = 0; i < map.Devices.size(); ++i) {
    const std::string port = "Com" + std::to_string(i + 1);
    map.Devices[i] = GetPrivateProfileString(PortsSection, port, map.Devices[i], PATH_MAX, iniFile);
    const std::string where = iniFile.Path + ": [" + PortsSection + "] ";
    const std::string speed = GetPrivateProfileString(PortsSection, port + " Speed", Absent, 64, iniFile);
    if (speed != Absent) {
      if (auto s = ParseLineSpeed(speed))
        map.Speeds[i] = *s;
      else
        problems.push_back(where + port + " Speed=" + speed + ": " + SpeedProblem + "; the key is left out");
    }
    const std::string modem = GetPrivateProfileString(PortsSection, port + " Modem", Absent, 64, iniFile);
    if (modem != Absent) {
      if (EqualsIgnoringAsciiCase(modem, "none") || EqualsIgnoringAsciiCase(modem, "hayes"))
        map.NoModem[i] = EqualsIgnoringAsciiCase(modem, "none");
      else
        problems.push_back(where + port + " Modem=" + modem + ": not none or hayes; the key is left out");
    }
    for (auto [key, into] : {std::pair{" Reconnect", &map.ReconnectSeconds[i]},
                             std::pair{" KeepAlive", &map.KeepAliveSeconds[i]}}) {
      const std::string text = GetPrivateProfileString(PortsSection, port + key, Absent, 64, iniFile);
      if (text == Absent) continue;
      unsigned seconds = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
      if (ec == std::errc() && end == text.data() + text.size() && !text.empty() && seconds <= 86400) {
        *into = seconds;
        // For a device, an explicit 0 turns its reopening off; absent, it is on.
        if (key == std::string_view(" Reconnect")) map.NoReconnect[i] = seconds == 0;
      } else
        problems.push_back(where + port + key + "=" + text +
                           ": not a number of seconds from 0 to 86400; the key is left out");
    }
    ReadLineKeys(iniFile, port, where, map.Lines[i], problems);
    const std::string flow = GetPrivateProfileString(PortsSection, port + " Flow", Absent, 64, iniFile);
    if (flow != Absent) {
      if (auto f = ParseFlowWord(flow))
        map.Flows[i] = *f;
      else
        problems.push_back(where + port + " Flow=" + flow + ": " + FlowProblem + "; the key is left out");
    }
  }
  return map;
}

bool ApplyDeviceOption(TPortMap& map, std::string_view value, std::string* why) {
  auto fail = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  if (value.size() < 6 || value[4] != '=' || !EqualsIgnoringAsciiCase(value.substr(0, 3), "com") ||
      value[3] < '1' || value[3] > '4')
    return fail("expected COMn=PATH[,SPEED[,FLOW]] with n from 1 to 4");
  std::string_view rest = value.substr(5);
  if (rest.find('\0') != std::string_view::npos) return fail("a device path cannot hold a NUL byte");
  // A program's command line is the whole rest, commas and all; a network line is checked whole.
  const std::string_view path = RunsAProgram(rest) ? rest : rest.substr(0, rest.find(','));
  if (path.empty()) return fail("expected COMn=PATH[,SPEED[,FLOW]] with a device PATH");
  std::string lineError;
  if (!ParseLineAddress(path, &lineError)) return fail(lineError);
  uint32_t speed = 0;
  std::optional<TFlowControl> flow;
  if (path.size() < rest.size()) {
    rest.remove_prefix(path.size() + 1);
    const std::string_view speedText = rest.substr(0, rest.find(','));
    auto s = ParseLineSpeed(speedText);
    if (!s) return fail("'" + std::string(speedText) + "' is " + SpeedProblem);
    speed = *s;
    if (speedText.size() < rest.size()) {
      const std::string_view flowText = rest.substr(speedText.size() + 1);
      flow = ParseFlowWord(flowText);
      if (!flow) return fail("'" + std::string(flowText) + "' is " + FlowProblem);
    }
  }
  const auto i = static_cast<std::size_t>(value[3] - '1');
  map.Devices[i] = std::string(path);
  map.Speeds[i] = speed;
  map.Flows[i] = flow;
  return true;
}

}  // namespace tavlin

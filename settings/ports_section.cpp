/*
 * Builds the port map from the "Ports" keys and from --device options, and writes a port's
 * encoding and emulation back. LoadPortMap starts from the defaults of TPortMap and, port by port,
 * replaces a field when its key is present and understood; a bad value adds a sentence to problems
 * and loading goes on. ApplyDeviceOption changes a map that is already filled, so it has to run
 * after LoadPortMap, which returns a fresh one. Both read speeds, flow words and encodings with
 * the same parsers, so the two accept the same words.
 */
#include "settings/ports_section.h"

#include "platform/line_address.h"

#include <charconv>
#include <climits>
#include <tuple>

#include "core/ascii.h"
#include "platform/profile.h"

namespace tavlin {
namespace {

// Starts with "not" because it is put after "Com1 Speed=7: " when loading and after "'7' is " for
// --device; a new wording must read well in both.
constexpr const char* SpeedProblem =
    "not a speed a serial line takes (50 to 4000000, such as 9600 or 115200)";
constexpr const char* FlowProblem = "not a flow control (none, rtscts or xonxoff)";
// Unlike the two above, these carry no "not": tell() puts it in front.
constexpr const char* EncodingWords = "an encoding (gb2312, gbk, gb18030, big5, utf-8 or hz)";
constexpr const char* SizeWords = "a screen size COLSxROWS, each from 1 to 1000, such as 80x24";
// A value no key can have: tells a missing key from a present one.
constexpr const char* Absent = "\x01";

// The port's "Receive LF", "Receive CR", "Send Return" and "Local Echo" keys into line; a value not
// understood is told and left out.
void ReadLineKeys(const TProfileText& iniFile, const std::string& port, const std::string& where,
                  TPortLine& line, std::vector<std::string>& problems) {
  // The keys passed in start with a space, so "Com1" and " Local Echo" make "Com1 Local Echo".
  auto read = [&](const char* key) {
    return GetPrivateProfileString(PortsSection, port + key, Absent, 64, iniFile);
  };
  // With where "Tavlin.ini: [Ports] ", a Local Echo of "maybe" gives "Tavlin.ini: [Ports] Com1
  // Local Echo=maybe: not on or off; the key is left out".
  auto tell = [&](const char* key, const std::string& value, const char* words) {
    problems.push_back(where + port + key + "=" + value + ": not " + words + "; the key is left out");
  };
  // Each map is a choice between the byte as received and CR LF.
  for (auto [key, byte, into] : {std::tuple{" Receive LF", "lf", &line.Receive.LfAsCrLf},
                                 std::tuple{" Receive CR", "cr", &line.Receive.CrAsCrLf}}) {
    const std::string value = read(key);
    if (value == Absent) continue;
    // Each key takes "crlf" or its own byte's word, so "cr" is refused for Receive LF. The plain
    // word stores false, which lets the file undo a mapping as well as ask for one.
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

// The port's "Encoding", "Emulation", "Size" and "Backspace" keys into terminal; a value not
// understood is told and left out.
void ReadTerminalKeys(const TProfileText& iniFile, const std::string& port, const std::string& where,
                      TPortTerminal& terminal, std::vector<std::string>& problems) {
  auto read = [&](const char* key) {
    return GetPrivateProfileString(PortsSection, port + key, Absent, 64, iniFile);
  };
  auto tell = [&](const char* key, const std::string& value, const char* words) {
    problems.push_back(where + port + key + "=" + value + ": not " + words + "; the key is left out");
  };
  if (const std::string value = read(" Encoding"); value != Absent) {
    if (auto encoding = ParseHostEncoding(value))
      terminal.Encoding = *encoding;
    else
      tell(" Encoding", value, EncodingWords);
  }
  if (const std::string value = read(" Emulation"); value != Absent) {
    if (auto emulation = ParseEmulation(value))
      terminal.Emulation = *emulation;
    else
      tell(" Emulation", value, "tavlin or ansi");
  }
  if (const std::string value = read(" Size"); value != Absent) {
    if (auto size = ParseScreenSize(value))
      terminal.Size = *size;
    else
      tell(" Size", value, SizeWords);
  }
  if (const std::string value = read(" Backspace"); value != Absent) {
    if (EqualsIgnoringAsciiCase(value, "del") || EqualsIgnoringAsciiCase(value, "bs"))
      terminal.BackspaceSendsBs = EqualsIgnoringAsciiCase(value, "bs");
    else
      tell(" Backspace", value, "del or bs");
  }
}

}  // namespace

// from_chars stops at the first character that is no digit, so the end check is what refuses
// "9600x"; a number too big for 32 bits comes back as an error in ec. Blanks and signs in front
// are refused too.
std::optional<uint32_t> ParseLineSpeed(std::string_view text) {
  uint32_t speed = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), speed);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !IsLineSpeed(speed))
    return std::nullopt;
  return speed;
}

// TFlowControl::None is a choice the user made, nullopt a word not understood; callers must test
// the optional before using it.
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
    // The default device is the fallback, so a missing key needs no Absent test here. A path gets
    // PATH_MAX of room, the short words below 64.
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
    // Both keys hold seconds under the same rules, so one loop parses them, each paired with the
    // field it fills. A refused value leaves that field as it was.
    for (auto [key, into] : {std::pair{" Reconnect", &map.ReconnectSeconds[i]},
                             std::pair{" KeepAlive", &map.KeepAliveSeconds[i]}}) {
      const std::string text = GetPrivateProfileString(PortsSection, port + key, Absent, 64, iniFile);
      if (text == Absent) continue;
      unsigned seconds = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
      // "30s" fails on the end check, "86401" on the range, and a number too large for unsigned on
      // ec.
      if (ec == std::errc() && end == text.data() + text.size() && !text.empty() && seconds <= 86400) {
        *into = seconds;
        // For a device, an explicit 0 turns its reopening off; absent, it is on.
        if (key == std::string_view(" Reconnect")) map.NoReconnect[i] = seconds == 0;
      } else
        problems.push_back(where + port + key + "=" + text +
                           ": not a number of seconds from 0 to 86400; the key is left out");
    }
    ReadLineKeys(iniFile, port, where, map.Lines[i], problems);
    ReadTerminalKeys(iniFile, port, where, map.Terminals[i], problems);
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

// Parses everything into locals and touches the map after the last check, which is how a refused
// option leaves it unchanged. "COM2=/dev/ttyUSB0,9600,,gbk" sets the second port's device, speed
// 9600, no flow and encoding gbk.
bool ApplyDeviceOption(TPortMap& map, std::string_view value, std::string* why) {
  auto fail = [why](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  // The length test comes first so that value[3] and value[4] exist; the shortest value let
  // through is like "COM1=x".
  if (value.size() < 6 || value[4] != '=' || !EqualsIgnoringAsciiCase(value.substr(0, 3), "com") ||
      value[3] < '1' || value[3] > '4')
    return fail("expected COMn=PATH[,SPEED[,FLOW[,ENCODING]]] with n from 1 to 4");
  std::string_view rest = value.substr(5);
  if (rest.find('\0') != std::string_view::npos) return fail("a device path cannot hold a NUL byte");
  // A program's command line is the whole rest, commas and all; a network line is checked whole.
  const std::string_view path = RunsAProgram(rest) ? rest : rest.substr(0, rest.find(','));
  // Reached by a value such as "COM1=,9600", long enough for the first test but with nothing
  // before the comma.
  if (path.empty()) return fail("expected COMn=PATH[,SPEED[,FLOW[,ENCODING]]] with a device PATH");
  std::string lineError;
  if (!ParseLineAddress(path, &lineError)) return fail(lineError);
  // The fields after the path, each up to the next comma: an empty SPEED or FLOW before another
  // field is left unset ("telnet://host,,,gbk"), an empty last one is an error.
  std::string_view fields = rest.substr(path.size());
  // Between calls fields is either empty or starts with the comma before the next field. True with
  // an empty field means the field is there but blank, false that there are no more. ",,,gbk"
  // gives "", "" and "gbk". After a program's command line fields is empty from the start, so all
  // three calls return false.
  auto nextField = [&fields](std::string_view& field) {
    if (fields.empty()) return false;
    fields.remove_prefix(1);
    field = fields.substr(0, fields.find(','));
    fields.remove_prefix(field.size());
    return true;
  };
  uint32_t speed = 0;
  std::optional<TFlowControl> flow;
  TPortTerminal terminal;
  std::string_view field;
  // A blank field is skipped when more follows. When it is the last, as in "COM1=/dev/ttyS0,", it
  // goes to the parser, which refuses it.
  if (nextField(field) && (!field.empty() || fields.empty())) {
    auto s = ParseLineSpeed(field);
    if (!s) return fail("'" + std::string(field) + "' is " + SpeedProblem);
    speed = *s;
  }
  if (nextField(field) && (!field.empty() || fields.empty())) {
    flow = ParseFlowWord(field);
    if (!flow) return fail("'" + std::string(field) + "' is " + FlowProblem);
  }
  if (nextField(field)) {
    auto encoding = ParseHostEncoding(field);
    // Encoding is the last field, so text left after it is an error, and the message shows it
    // together with the word: "gbk,x".
    if (!encoding || !fields.empty())
      return fail(UnknownHostEncodingMessage(std::string(field) + std::string(fields)));
    terminal.Encoding = *encoding;
  }
  const auto i = static_cast<std::size_t>(value[3] - '1');
  map.Devices[i] = std::string(path);
  // Speed 0 and an empty flow are stored as they are, so "COM1=/dev/ttyUSB0" also drops a speed
  // and flow the file gave that port. Its line, modem, reconnect and keep-alive settings stay.
  map.Speeds[i] = speed;
  map.Flows[i] = flow;
  map.Terminals[i] = terminal;
  return true;
}

// The port is the character '1' to '4', not an index, and goes into the key name unchecked. Size
// and Backspace are not written, even when terminal holds other values than the file.
bool SavePortTerminal(const std::string& iniPath, char port, const TPortTerminal& terminal,
                      std::string* why) {
  const std::string name = std::string("Com") + port;
  const std::string encodingKey = name + " Encoding", emulationKey = name + " Emulation";
  return WritePrivateProfileStrings({{PortsSection, encodingKey, HostEncodingName(terminal.Encoding)},
                                     {PortsSection, emulationKey, EmulationName(terminal.Emulation)}},
                                    iniPath, why);
}

}  // namespace tavlin

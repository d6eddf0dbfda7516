/*
 * Turns the arguments into a TCommandLine and carries that into the port map. ParseCommandLine
 * comes first and stops at the first argument it cannot take, with the reason in Error.
 * ResolveTarget then makes the TARGET a COM1 value at the front of Devices and may fill in
 * terminal options from a directory entry, so it has to run before ApplyDevices, RunPort and
 * ApplyTerminalOptions. ApplyTerminalOptions belongs after ApplyDevices, so that its values win
 * over those a device value sets.
 */
#include "app/command_line.h"

#include <filesystem>

#include "platform/line_address.h"

namespace tavlin {
namespace {

// The value of an option given as "--name VALUE" or "--name=VALUE"; false when it is missing.
bool OptionValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
                 std::string& value) {
  const std::string& a = args[i];
  if (a == name) {
    if (i + 1 >= args.size()) return false;
    // The next argument is taken as it stands, even when it begins with a dash. Moving i keeps the
    // caller's loop from reading it again as an argument of its own.
    value = args[++i];
    return true;
  }
  // The caller has checked with StartsOption that the name is followed by "=", so one character
  // more than the name is cut: "--size=80x24" leaves "80x24". Nothing after the "=" gives an empty
  // value and still returns true.
  value = a.substr(name.size() + 1);
  return true;
}

bool StartsOption(const std::string& a, const std::string& name) {
  // The "=" is part of the test, so a longer word such as "--sizes" does not pass for "--size".
  return a == name || a.rfind(name + "=", 0) == 0;
}

// What a directory entry's host wants (encoding, emulation, size) for the run, where the command
// line does not say otherwise. False with why when the entry names what Tavlin does not know.
bool TakeEntryTerminal(const TDirectoryEntry& entry, TCommandLine& line, std::string& why) {
  // An option already set on the command line is left alone, and an empty field of the entry asks
  // for nothing. The parsed result goes straight into the optional, which stays empty when the
  // name is unknown; that is the test for failure.
  if (!line.Encoding && !entry.Encoding.empty()) {
    line.Encoding = ParseHostEncoding(entry.Encoding);
    if (!line.Encoding) {
      why = "the directory entry " + entry.Name + ": " + UnknownHostEncodingMessage(entry.Encoding);
      return false;
    }
  }
  if (!line.Emulation && !entry.Emulation.empty()) {
    line.Emulation = ParseEmulation(entry.Emulation);
    if (!line.Emulation) {
      why = "the directory entry " + entry.Name + ": emulation \"" + entry.Emulation +
            "\" is not tavlin or ansi";
      return false;
    }
  }
  // A zero in either number means the entry sets no size. The two numbers are put together as
  // text, 80 and 24 as "80x24", so that an entry meets the same limits as --size.
  if (!line.Size && entry.Columns != 0 && entry.Rows != 0) {
    line.Size = ParseScreenSize(std::to_string(entry.Columns) + "x" + std::to_string(entry.Rows));
    if (!line.Size) {
      why = "the directory entry " + entry.Name + ": its size is not COLSxROWS, each from 1 to 1000";
      return false;
    }
  }
  return true;
}

}  // namespace

// Flags such as --help only set their field and the loop goes on, so a bad argument after them
// still sets Error. Of a repeated option the last value stays, except that --device values add up.
TCommandLine ParseCommandLine(const std::vector<std::string>& args) {
  TCommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--demo") {
      line.Demo = true;
    } else if (a == "--help" || a == "-h") {
      line.Help = true;
    } else if (a == "--version") {
      line.Version = true;
    } else if (a == "--list-ports") {
      line.ListPorts = true;
    } else if (a == "--device" || a.rfind("--device=", 0) == 0) {
      std::string value;
      if (a == "--device") {
        if (i + 1 >= args.size()) {
          line.Error = "--device needs a value COMn=PATH[,SPEED[,FLOW[,ENCODING]]]";
          return line;
        }
        value = args[++i];
      } else {
        value = a.substr(9);
      }
      TPortMap scratch;
      std::string why;
      // Tried on a map that is thrown away, to find a bad value while its text can still be
      // quoted. Only the text is kept; ApplyDevices applies it to the real map, and RunPort relies
      // on this check when it reads the port digit.
      if (!ApplyDeviceOption(scratch, value, &why)) {
        line.Error = "bad --device value '" + value + "': " + why;
        return line;
      }
      line.Devices.push_back(value);
    } else if (StartsOption(a, "--encoding")) {
      std::string value;
      if (!OptionValue(args, i, "--encoding", value)) {
        line.Error = "--encoding needs a name: gb2312, gbk, gb18030, big5, utf-8 or hz";
        return line;
      }
      line.Encoding = ParseHostEncoding(value);
      if (!line.Encoding) {
        line.Error = "--encoding: " + UnknownHostEncodingMessage(value);
        return line;
      }
    } else if (StartsOption(a, "--emulation")) {
      std::string value;
      // A missing value leaves the text empty and is still parsed; given then decides which of the
      // two messages is used.
      const bool given = OptionValue(args, i, "--emulation", value);
      line.Emulation = ParseEmulation(value);
      if (!given || !line.Emulation) {
        line.Error = given ? "bad --emulation value '" + value + "': tavlin or ansi"
                           : "--emulation needs tavlin or ansi";
        return line;
      }
    } else if (StartsOption(a, "--size")) {
      std::string value;
      const bool given = OptionValue(args, i, "--size", value);
      line.Size = ParseScreenSize(value);
      if (!given || !line.Size) {
        line.Error = given ? "bad --size value '" + value + "': COLSxROWS, each from 1 to 1000, such as 80x24"
                           : "--size needs COLSxROWS, such as 80x24";
        return line;
      }
    } else if (a == "--settings-dir") {
      // The folder is optional: the next argument is it unless it is an option.
      const bool hasFolder = i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-';
      // Without a folder an empty string is stored, which differs from leaving the option unset:
      // it asks for the default folder. In "--settings-dir --demo" the second word is left for the
      // next round of the loop.
      line.SettingsDir = hasFolder ? args[++i] : std::string();
    } else if (a.rfind("--settings-dir=", 0) == 0) {
      line.SettingsDir = a.substr(15);
      // Refused because an empty string would be taken as the form without a folder.
      if (line.SettingsDir->empty()) {
        line.Error = "--settings-dir= needs a folder";
        return line;
      }
    } else if (StartsOption(a, "--capture")) {
      std::string value;
      // OptionValue accepts "--capture=" with nothing after it, so the empty name has to be caught
      // here.
      if (!OptionValue(args, i, "--capture", value) || value.empty()) {
        line.Error = "--capture needs a file";
        return line;
      }
      line.CaptureFile = value;
    } else if (StartsOption(a, "--history")) {
      std::string value;
      if (!OptionValue(args, i, "--history", value)) {
        line.Error = "--history needs a number of lines";
        return line;
      }
      size_t lines = 0;
      // At most seven characters, and digits only, so std::stoul cannot throw. Seven is enough for
      // 1000000; 9999999 passes this test and is refused by the limit below.
      bool ok = !value.empty() && value.size() <= 7;
      for (char c : value) ok = ok && c >= '0' && c <= '9';
      if (ok) lines = std::stoul(value);
      if (!ok || lines > MaxHistoryLines) {
        line.Error = "bad --history value '" + value + "': a number of lines from 0 to " +
                     std::to_string(MaxHistoryLines);
        return line;
      }
      line.HistoryLines = lines;
    } else if (!a.empty() && a[0] != '-' && !line.Target) {
      // Words without a dash are told apart by their order: the first is the TARGET, the second
      // its SPEED, and a third ends the parse with an error.
      line.Target = a;
    } else if (!a.empty() && a[0] != '-' && !line.TargetSpeed) {
      line.TargetSpeed = ParseLineSpeed(a);
      if (!line.TargetSpeed) {
        line.Error = "'" + a + "' is not a line speed (a number of bit/s from 50 to 4000000)";
        return line;
      }
    } else if (!a.empty() && a[0] != '-') {
      line.Error = "'" + a + "': one TARGET and its SPEED at most";
      return line;
    } else {
      line.Error = "unknown option '" + a + "'";
      return line;
    }
  }
  return line;
}

bool ResolveTarget(TCommandLine& line, const std::vector<TDirectoryEntry>& directory, std::string& why) {
  // Without a TARGET there is nothing to do, and Devices stays as it was parsed.
  if (!line.Target) return true;
  const std::string& target = *line.Target;
  if (line.Demo) {
    why = "--demo and " + target + " both name Com1";
    return false;
  }
  // Each value was checked when parsed and reads "COMn=...", so the character at index 3 is the
  // port's digit. A second value for Com1 would compete with the TARGET's.
  for (const std::string& d : line.Devices)
    if (d[3] == '1') {
      why = "--device " + d + " and " + target + " both name Com1";
      return false;
    }
  // The forms are tried in a fixed order: a port device or a path that starts with "/" or "." is
  // used as it is, then a directory entry of that name, then a name under /dev. An entry therefore
  // hides a device with the same name.
  std::string device;
  const bool portDevice = target.find("://") != std::string::npos || RunsAProgram(target);
  if (portDevice || target[0] == '/' || target[0] == '.') {
    device = target;
  } else if (const TDirectoryEntry* entry = FindDirectoryEntry(directory, target)) {
    // Only a TARGET found in the directory brings terminal settings with it; a device or line
    // given directly leaves them to the options and the map.
    if (!TakeEntryTerminal(*entry, line, why)) return false;
    device = entry->Address;
    const bool isPort = device.find("://") != std::string::npos || RunsAProgram(device) || device[0] == '/';
    if (!isPort) {
      // HOST[:PORT] is a telnet host; digits and dial characters are a number for the modem.
      if (device.find_first_not_of("0123456789,;*#-()WTPwtp! ") == std::string::npos) {
        why = "the directory entry " + entry->Name + " is a phone number: dial it with \"&Dial ...\"";
        return false;
      }
      device = "telnet://" + device;
    }
  } else if (std::error_code ec; std::filesystem::exists("/dev/" + target, ec)) {
    // The check above uses the form of exists that takes an error code, so a failed lookup counts
    // as no such device instead of throwing.
    device = "/dev/" + target;
  } else {
    why = "'" + target +
          "' is no device, telnet://, tcp://, exec: or modem:// line, nor an entry of the "
          "directory";
    return false;
  }
  std::string value = "COM1=" + device;
  // "ttyUSB0 115200" becomes "COM1=/dev/ttyUSB0,115200". A line that runs a program gets no speed
  // added, even when one was given.
  if (line.TargetSpeed && !RunsAProgram(device)) value += "," + std::to_string(*line.TargetSpeed);
  std::string bad;
  TPortMap scratch;
  // The same trial as for --device, so that what enters Devices below has been checked like the
  // rest. The message names the TARGET as it was typed, not the value built from it.
  if (!ApplyDeviceOption(scratch, value, &bad)) {
    why = "'" + target + "': " + bad;
    return false;
  }
  // Put first because RunPort takes the port of the front value: with "ttyUSB0 --device
  // COM2=/dev/ttyS1" the run uses Com1, while Com2 is mapped as well.
  line.Devices.insert(line.Devices.begin(), value);
  return true;
}

void ApplyDevices(const TCommandLine& line, TPortMap& map) {
  // The result is not looked at, since each value has already been accepted on a scratch map.
  for (const std::string& d : line.Devices) ApplyDeviceOption(map, d);
}

void ApplyTerminalOptions(const TCommandLine& line, TPortMap& map, char port) {
  // Covers the 0 that RunPort returns when the settings choose, and keeps the index below within
  // the four ports: '1' gives 0 and '4' gives 3.
  if (port < '1' || port > '4') return;
  TPortTerminal& terminal = map.Terminals[static_cast<std::size_t>(port - '1')];
  if (line.Encoding) terminal.Encoding = *line.Encoding;
  if (line.Emulation) terminal.Emulation = *line.Emulation;
  if (line.Size) terminal.Size = *line.Size;
}

char RunPort(const TCommandLine& line) {
  // --demo comes before Devices, so the run uses Com1 even when a --device names another port.
  if (line.Demo) return '1';
  // Checked when parsed: "COMn=..." with n from 1 to 4.
  return line.Devices.empty() ? 0 : line.Devices.front()[3];
}

std::string RunPortNotice(const TCommandLine& line, const TPortMap& map, char savedPort) {
  const char port = RunPort(line);
  // Past this line Devices is not empty, so port is a digit from '1' to '4' and can be used as an
  // index.
  if (line.Demo || line.Devices.empty() || port == savedPort) return {};
  const std::string saved =
      savedPort >= '1' && savedPort <= '4' ? std::string("Com") + savedPort : "its port";
  // The path is read from the map, not from the option's text, so ApplyDevices has to have run on
  // it; before that it would name the device the map held earlier.
  return std::string("Com") + port + " " + map.Devices[static_cast<std::size_t>(port - '1')] +
         " is the port for this run (--device), not " + saved + " of Tavlin.ini, which stays as it is";
}

std::string UsageText() {
  // The limits and defaults are written out by hand: 10000 repeats TCommandLine::HistoryLines and
  // 1000000 repeats MaxHistoryLines, so a change to either has to be made here too.
  return "Usage: tavlin [TARGET [SPEED]] [--demo] [--device COMn=PATH[,SPEED[,FLOW[,ENCODING]]]]...\n"
         "              [--encoding NAME] [--emulation tavlin|ansi] [--size COLSxROWS]\n"
         "              [--settings-dir [FOLDER]] [--capture FILE] [--history LINES] [--list-ports]\n"
         "              [--help] [--version]\n"
         "A serial-line terminal for hosts that send Chinese text in HZ (RFC 1843).\n"
         "\n"
         "  TARGET [SPEED]       reach TARGET at once, as COM1 for this run: a device (/dev/ttyUSB0,\n"
         "                       or ttyUSB0 for a name under /dev) at SPEED bit/s, telnet://HOST[:PORT],\n"
         "                       tcp://HOST:PORT, modem:// (a modem that dials hosts over the\n"
         "                       internet), exec:PROGRAM ARGS (a program on a pseudo-terminal), or the\n"
         "                       name of an entry of Tavlin.ini's [Directory]\n"
         "  --demo               start tavlin-hostsim (a modem and HZ host on a pseudo-terminal)\n"
         "                       and use it as COM1 for this run\n"
         "  --device COMn=PATH[,SPEED[,FLOW[,ENCODING]]]\n"
         "                       use the device PATH as COMn (n from 1 to 4) for this run, at\n"
         "                       SPEED bit/s (e.g. 115200; default: the Configuration dialog's\n"
         "                       baud rate) with FLOW control none, rtscts or xonxoff (default\n"
         "                       none), its host writing ENCODING (default gb2312); SPEED and\n"
         "                       FLOW may be left empty before ENCODING (telnet://HOST,,,gbk);\n"
         "                       may be given more than once. The first one's port is opened,\n"
         "                       whichever port Tavlin.ini saves\n"
         "  --encoding NAME      the host's encoding on the port in use, for this run: gb2312,\n"
         "                       gbk, gb18030, big5, utf-8 or hz (any but gb2312 and hz take the\n"
         "                       ansi emulation)\n"
         "  --emulation tavlin|ansi\n"
         "                       the terminal on the port in use, for this run: tavlin (60 x 80,\n"
         "                       the default) or ansi (xterm's, for today's hosts)\n"
         "  --size COLSxROWS     the ansi screen's size on the port in use (default 80x24)\n"
         "  --settings-dir [FOLDER]\n"
         "                       start in FOLDER, so Tavlin.ini is kept there; without FOLDER in\n"
         "                       $XDG_CONFIG_HOME/tavlin (~/.config/tavlin), made if missing\n"
         "  --capture FILE       from the start, add every byte received to FILE (as\n"
         "                       \"Capture to File ...\" in the Screen menu does)\n"
         "  --history LINES      keep LINES lines that scroll off the top for \"History ...\"\n"
         "                       (default 10000, 0 for none, at most 1000000)\n"
         "  --list-ports         list the serial devices (by-id names, driver, USB identity, who\n"
         "                       holds each) and exit\n"
         "  --help               show this help and exit\n"
         "  --version            show the version and exit\n"
         "\n"
         "Settings are read from and saved to Tavlin.ini in the current directory; its section\n"
         "[Ports] maps Com1..Com4 to devices (defaults /dev/ttyS0 to /dev/ttyS3), and keys such as\n"
         "\"Com1 Speed=115200\" and \"Com1 Flow=rtscts\" set a port's speed and flow control, and\n"
         "\"Com1 Modem=none\" says no modem answers there; \"Com1 Encoding=gbk\", \"Com1 Emulation=ansi\",\n"
         "\"Com1 Size=80x24\" and \"Com1 Backspace=bs\" set its terminal. A port's device may also be "
         "telnet://,\n"
         "tcp://, modem:// or exec:PROGRAM; exec: is taken from Tavlin.ini only when nobody else can\n"
         "write that file.\n";
}

std::string VersionText() { return "tavlin 2.0 (Tavlin 1.5 for Ost)\n"; }

}  // namespace tavlin

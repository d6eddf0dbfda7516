#include "app/command_line.h"

namespace tavlin {
namespace {

// The value of an option given as "--name VALUE" or "--name=VALUE"; false when it is missing.
bool OptionValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
                 std::string& value) {
  const std::string& a = args[i];
  if (a == name) {
    if (i + 1 >= args.size()) return false;
    value = args[++i];
    return true;
  }
  value = a.substr(name.size() + 1);
  return true;
}

bool StartsOption(const std::string& a, const std::string& name) {
  return a == name || a.rfind(name + "=", 0) == 0;
}

}  // namespace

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
    } else if (a == "--device" || a.rfind("--device=", 0) == 0) {
      std::string value;
      if (a == "--device") {
        if (i + 1 >= args.size()) {
          line.Error = "--device needs a value COMn=PATH[,SPEED[,FLOW]]";
          return line;
        }
        value = args[++i];
      } else {
        value = a.substr(9);
      }
      TPortMap scratch;
      std::string why;
      if (!ApplyDeviceOption(scratch, value, &why)) {
        line.Error = "bad --device value '" + value + "': " + why;
        return line;
      }
      line.Devices.push_back(value);
    } else if (a == "--settings-dir") {
      // The folder is optional: the next argument is it unless it is an option.
      const bool hasFolder = i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-';
      line.SettingsDir = hasFolder ? args[++i] : std::string();
    } else if (a.rfind("--settings-dir=", 0) == 0) {
      line.SettingsDir = a.substr(15);
      if (line.SettingsDir->empty()) {
        line.Error = "--settings-dir= needs a folder";
        return line;
      }
    } else if (StartsOption(a, "--capture")) {
      std::string value;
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
      bool ok = !value.empty() && value.size() <= 7;
      for (char c : value) ok = ok && c >= '0' && c <= '9';
      if (ok) lines = std::stoul(value);
      if (!ok || lines > MaxHistoryLines) {
        line.Error = "bad --history value '" + value + "': a number of lines from 0 to " +
                     std::to_string(MaxHistoryLines);
        return line;
      }
      line.HistoryLines = lines;
    } else {
      line.Error = "unknown option '" + a + "'";
      return line;
    }
  }
  return line;
}

void ApplyDevices(const TCommandLine& line, TPortMap& map) {
  for (const std::string& d : line.Devices) ApplyDeviceOption(map, d);
}

char RunPort(const TCommandLine& line) {
  if (line.Demo) return '1';
  // Checked when parsed: "COMn=..." with n from 1 to 4.
  return line.Devices.empty() ? 0 : line.Devices.front()[3];
}

std::string RunPortNotice(const TCommandLine& line, const TPortMap& map, char savedPort) {
  const char port = RunPort(line);
  if (line.Demo || line.Devices.empty() || port == savedPort) return {};
  const std::string saved =
      savedPort >= '1' && savedPort <= '4' ? std::string("Com") + savedPort : "its port";
  return std::string("Com") + port + " " + map.Devices[static_cast<std::size_t>(port - '1')] +
         " is the port for this run (--device), not " + saved + " of Tavlin.ini, which stays as it is";
}

std::string UsageText() {
  return "Usage: tavlin [--demo] [--device COMn=PATH[,SPEED[,FLOW]]]... [--settings-dir [FOLDER]]\n"
         "              [--capture FILE] [--history LINES] [--help] [--version]\n"
         "A serial-line terminal for hosts that send Chinese text in HZ (RFC 1843).\n"
         "\n"
         "  --demo               start tavlin-hostsim (a modem and HZ host on a pseudo-terminal)\n"
         "                       and use it as COM1 for this run\n"
         "  --device COMn=PATH[,SPEED[,FLOW]]\n"
         "                       use the device PATH as COMn (n from 1 to 4) for this run, at\n"
         "                       SPEED bit/s (e.g. 115200; default: the Configuration dialog's\n"
         "                       baud rate) with FLOW control none, rtscts or xonxoff (default\n"
         "                       none); may be given more than once. The first one's port is\n"
         "                       opened, whichever port Tavlin.ini saves\n"
         "  --settings-dir [FOLDER]\n"
         "                       start in FOLDER, so Tavlin.ini is kept there; without FOLDER in\n"
         "                       $XDG_CONFIG_HOME/tavlin (~/.config/tavlin), made if missing\n"
         "  --capture FILE       from the start, add every byte received to FILE (as\n"
         "                       \"Capture to File ...\" in the Screen menu does)\n"
         "  --history LINES      keep LINES lines that scroll off the top for \"History ...\"\n"
         "                       (default 10000, 0 for none, at most 1000000)\n"
         "  --help               show this help and exit\n"
         "  --version            show the version and exit\n"
         "\n"
         "Settings are read from and saved to Tavlin.ini in the current directory; its section\n"
         "[Ports] maps Com1..Com4 to devices (defaults /dev/ttyS0 to /dev/ttyS3), and keys such as\n"
         "\"Com1 Speed=115200\" and \"Com1 Flow=rtscts\" set a port's speed and flow control.\n";
}

std::string VersionText() { return "tavlin 2.0 (Tavlin 1.5 for Ost)\n"; }

}  // namespace tavlin

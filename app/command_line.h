#pragma once
// The program's command line: --demo, --device COMn=PATH[,SPEED[,FLOW]] (repeatable),
// --settings-dir [FOLDER], --capture FILE, --history LINES, --help, --version.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "settings/ports_section.h"

namespace tavlin {

struct TCommandLine {
  bool Demo = false;
  bool Help = false;
  bool Version = false;
  std::vector<std::string> Devices;        // "COMn=PATH[,SPEED[,FLOW]]", in the order given
  std::optional<std::string> SettingsDir;  // the folder to start in; empty: the default one
  std::optional<std::string> CaptureFile;  // a capture to start at start-up
  std::size_t HistoryLines = 10000;        // lines that scroll off the top kept (0: none)
  std::string Error;                       // empty when the line was understood
};

// The most --history takes: about 100 MB of full lines.
inline constexpr std::size_t MaxHistoryLines = 1000000;

TCommandLine ParseCommandLine(const std::vector<std::string>& args);
// Applies the --device values to the port map (all were checked when parsed).
void ApplyDevices(const TCommandLine& line, TPortMap& map);
// The port this run uses whatever port the settings name ('1' to '4'): Com1 for --demo, else the
// port of the first --device; 0 when the settings choose.
char RunPort(const TCommandLine& line);
// What standard error is told of a port --device chose for this run over savedPort, the one the
// settings name; "" when none did or it is the same.
std::string RunPortNotice(const TCommandLine& line, const TPortMap& map, char savedPort);

std::string UsageText();
std::string VersionText();

}  // namespace tavlin

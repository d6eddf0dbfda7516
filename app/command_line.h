#pragma once
// The program's command line: --demo, --device COMn=PATH[,SPEED[,FLOW]] (repeatable),
// --settings-dir [FOLDER], --help, --version.
#include <optional>
#include <string>
#include <vector>

#include "settings/ports_section.h"

namespace tavlin {

struct TCommandLine {
  bool Demo = false;
  bool Help = false;
  bool Version = false;
  std::vector<std::string> Devices;  // "COMn=PATH[,SPEED[,FLOW]]", in the order given
  std::optional<std::string> SettingsDir;  // the folder to start in; empty: the default one
  std::string Error;                 // empty when the line was understood
};

TCommandLine ParseCommandLine(const std::vector<std::string>& args);
// Applies the --device values to the port map (all were checked when parsed).
void ApplyDevices(const TCommandLine& line, TPortMap& map);

std::string UsageText();
std::string VersionText();

}  // namespace tavlin

#pragma once
// The program's command line: [TARGET [SPEED]], --demo, --device COMn=PATH[,SPEED[,FLOW[,ENCODING]]]
// (repeatable), --encoding NAME, --emulation tavlin|ansi, --size COLSxROWS, --settings-dir [FOLDER],
// --capture FILE, --history LINES, --list-ports, --help, --version. A TARGET (a device, telnet://HOST[:PORT],
// tcp://HOST:PORT, exec:PROGRAM, modem://, or the name of a directory entry) is Com1 for this run, as tio and
// picocom take theirs.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "settings/directory.h"
#include "settings/ports_section.h"

namespace tavlin {

struct TCommandLine {
  bool Demo = false;
  bool Help = false;
  bool Version = false;
  bool ListPorts = false;
  std::optional<std::string> Target;    // what to reach at once, as Com1 for this run
  std::optional<uint32_t> TargetSpeed;  // the line's speed for a TARGET that is a device
  std::vector<std::string> Devices;     // "COMn=PATH[,SPEED[,FLOW[,ENCODING]]]", in the order given
  // The terminal of the port in use, for this run: over what the settings or --device give it.
  std::optional<THostEncoding> Encoding;
  std::optional<TEmulation> Emulation;
  std::optional<TScreenSize> Size;
  std::optional<std::string> SettingsDir;  // the folder to start in; empty: the default one
  std::optional<std::string> CaptureFile;  // a capture to start at start-up
  std::size_t HistoryLines = 10000;        // lines that scroll off the top kept (0: none)
  std::string Error;                       // empty when the line was understood
};

// The most --history takes: about 100 MB of full lines.
inline constexpr std::size_t MaxHistoryLines = 1000000;

TCommandLine ParseCommandLine(const std::vector<std::string>& args);
// Turns the TARGET into a --device value for Com1, put before the others: a device path, a port
// device (telnet://, tcp://, exec:, modem://) as it is, a directory entry's address (HOST[:PORT] a
// telnet host; its encoding, emulation and size for the run where --encoding, --emulation and
// --size do not say), or a name under /dev. False with why set when it names nothing of these, or when
// --demo or a --device for Com1 is given as well.
bool ResolveTarget(TCommandLine& line, const std::vector<TDirectoryEntry>& directory, std::string& why);
// Applies the --device values to the port map (all were checked when parsed).
void ApplyDevices(const TCommandLine& line, TPortMap& map);
// Applies --encoding, --emulation and --size to the terminal of port ('1' to '4'), the one in use.
void ApplyTerminalOptions(const TCommandLine& line, TPortMap& map, char port);
// The port this run uses whatever port the settings name ('1' to '4'): Com1 for --demo, else the
// port of the first --device; 0 when the settings choose.
char RunPort(const TCommandLine& line);
// What standard error is told of a port --device chose for this run over savedPort, the one the
// settings name; "" when none did or it is the same.
std::string RunPortNotice(const TCommandLine& line, const TPortMap& map, char savedPort);

std::string UsageText();
std::string VersionText();

}  // namespace tavlin

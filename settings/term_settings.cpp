#include "settings/term_settings.h"

#include <string_view>

#include "platform/posix/working_directory.h"
#include "platform/profile.h"

namespace tavlin {
namespace {

// A one-character setting: its stored first character, '\0' for an empty value, unchanged if missing.
char LoadChar(std::string_view section, std::string_view key, char current, const std::string& file) {
  std::string fallback = current ? std::string(1, current) : std::string();
  std::string value = GetPrivateProfileString(section, key, fallback, 2, file);
  return value.empty() ? '\0' : value.front();
}

std::string CharText(char c) { return c ? std::string(1, c) : std::string(); }

}  // namespace

std::string MakeIniPath(const std::string& workingDirectory) {
  if (workingDirectory.empty()) return IniFileName;
  if (workingDirectory.back() == '/') return workingDirectory + IniFileName;
  return workingDirectory + "/" + IniFileName;
}

std::string CurrentIniPath() { return MakeIniPath(CurrentDirectory()); }

void LoadSettings(TTermSettings& s, const std::string& iniPath) {
  s.CommPort = LoadChar(TerminalSection, "Comm Port", s.CommPort, iniPath);
  // The field is 16 bits wide; a larger number stays the largest it can hold rather than wrapping.
  unsigned baud = GetPrivateProfileInt(TerminalSection, "Baud", s.BaudCode, iniPath);
  s.BaudCode = static_cast<uint16_t>(baud > UINT16_MAX ? UINT16_MAX : baud);
  s.ParityChar = LoadChar(TerminalSection, "Parity", s.ParityChar, iniPath);
  s.StopBitsChar = LoadChar(TerminalSection, "Stop Bits", s.StopBitsChar, iniPath);
  s.DataBitsChar = LoadChar(TerminalSection, "Data Bits", s.DataBitsChar, iniPath);
  constexpr std::size_t room = SettingsTextRoom + 1;
  s.ModemInit = GetPrivateProfileString(TerminalSection, "Modem Initial Sequence", s.ModemInit, room, iniPath);
  s.DialPrefix = GetPrivateProfileString(DialingSection, "DialStart", s.DialPrefix, room, iniPath);
  s.PhoneNumber = GetPrivateProfileString(DialingSection, "PhoneNumber", s.PhoneNumber, room, iniPath);
}

void SaveSettings(const TTermSettings& s, const std::string& iniPath) {
  // One replacement of the file for all eight keys: a save cut short leaves the old settings whole.
  const std::string port = CharText(s.CommPort), baud = std::to_string(s.BaudCode).substr(0, 3),
                    parity = CharText(s.ParityChar), stop = CharText(s.StopBitsChar),
                    data = CharText(s.DataBitsChar);
  WritePrivateProfileStrings({{TerminalSection, "Comm Port", port},
                              {TerminalSection, "Baud", baud},
                              {TerminalSection, "Parity", parity},
                              {TerminalSection, "Stop Bits", stop},
                              {TerminalSection, "Data Bits", data},
                              {TerminalSection, "Modem Initial Sequence", s.ModemInit},
                              {DialingSection, "DialStart", s.DialPrefix},
                              {DialingSection, "PhoneNumber", s.PhoneNumber}},
                             iniPath);
}

}  // namespace tavlin

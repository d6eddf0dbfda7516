#include "settings/term_settings.h"

#include <cstdio>
#include <string_view>

#include "platform/profile.h"
#include "platform/working_directory.h"

namespace tavlin {
namespace {

// A one-character setting: its stored first character, '\0' for an empty value, unchanged if missing.
char LoadChar(std::string_view section, std::string_view key, char current, const TProfileText& file) {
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
  LoadSettings(s, ReadPrivateProfile(iniPath));
}

void LoadSettings(TTermSettings& s, const TProfileText& file) {
  if (file.State == TProfileText::TState::NotTaken)
    std::fprintf(stderr, "tavlin: %s: %s; the built-in settings are used\n", file.Path.c_str(),
                 file.Reason.c_str());
  s.CommPort = LoadChar(TerminalSection, "Comm Port", s.CommPort, file);
  // The field is 16 bits wide; a larger number stays the largest it can hold rather than wrapping.
  unsigned baud = GetPrivateProfileInt(TerminalSection, "Baud", s.BaudCode, file);
  s.BaudCode = static_cast<uint16_t>(baud > UINT16_MAX ? UINT16_MAX : baud);
  s.ParityChar = LoadChar(TerminalSection, "Parity", s.ParityChar, file);
  s.StopBitsChar = LoadChar(TerminalSection, "Stop Bits", s.StopBitsChar, file);
  s.DataBitsChar = LoadChar(TerminalSection, "Data Bits", s.DataBitsChar, file);
  constexpr std::size_t room = SettingsTextRoom + 1;
  s.ModemInit = GetPrivateProfileString(TerminalSection, "Modem Initial Sequence", s.ModemInit, room, file);
  s.DialPrefix = GetPrivateProfileString(DialingSection, "DialStart", s.DialPrefix, room, file);
  s.PhoneNumber = GetPrivateProfileString(DialingSection, "PhoneNumber", s.PhoneNumber, room, file);
}

void SaveSettings(const TTermSettings& s, const std::string& iniPath) {
  // One replacement of the file for all eight keys: a save cut short leaves the old settings whole.
  const std::string port = CharText(s.CommPort), baud = std::to_string(s.BaudCode).substr(0, 3),
                    parity = CharText(s.ParityChar), stop = CharText(s.StopBitsChar),
                    data = CharText(s.DataBitsChar);
  std::string why;
  const bool written = WritePrivateProfileStrings({{TerminalSection, "Comm Port", port},
                                                   {TerminalSection, "Baud", baud},
                                                   {TerminalSection, "Parity", parity},
                                                   {TerminalSection, "Stop Bits", stop},
                                                   {TerminalSection, "Data Bits", data},
                                                   {TerminalSection, "Modem Initial Sequence", s.ModemInit},
                                                   {DialingSection, "DialStart", s.DialPrefix},
                                                   {DialingSection, "PhoneNumber", s.PhoneNumber}},
                                                  iniPath, &why);
  // A value that cannot be stored (none can come from the dialogs) leaves no reason: only a file
  // that was not written is told.
  if (!written && !why.empty())
    std::fprintf(stderr, "tavlin: %s: the settings are not saved: %s\n", iniPath.c_str(), why.c_str());
}

}  // namespace tavlin

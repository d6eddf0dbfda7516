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

constexpr std::size_t FontKeyRoom = 128;  // a family name and its size

}  // namespace

std::string FontKeyText(const std::string& family, int size) {
  return family + "," + std::to_string(size > 0 ? size : 0);
}

void ParseFontKey(const std::string& text, std::string& family, int& size) {
  const std::size_t comma = text.rfind(',');
  family = text.substr(0, comma);
  size = 0;
  if (comma == std::string::npos) return;
  const std::string digits = text.substr(comma + 1);
  if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
    return;
  size = std::stoi(digits);
}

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
  const std::string font = GetPrivateProfileString(TerminalSection, "Font", "", FontKeyRoom, file);
  if (!font.empty()) ParseFontKey(font, s.FontFamily, s.FontSize);
}

void SaveSettings(const TTermSettings& s, const std::string& iniPath) {
  // One replacement of the file for all eight keys: a save cut short leaves the old settings whole.
  const std::string port = CharText(s.CommPort), baud = std::to_string(s.BaudCode).substr(0, 3),
                    parity = CharText(s.ParityChar), stop = CharText(s.StopBitsChar),
                    data = CharText(s.DataBitsChar);
  std::string why;
  const TProfileEntry portKey{TerminalSection, "Comm Port", port}, baudKey{TerminalSection, "Baud", baud},
      parityKey{TerminalSection, "Parity", parity}, stopKey{TerminalSection, "Stop Bits", stop},
      dataKey{TerminalSection, "Data Bits", data},
      initKey{TerminalSection, "Modem Initial Sequence", s.ModemInit},
      prefixKey{DialingSection, "DialStart", s.DialPrefix},
      numberKey{DialingSection, "PhoneNumber", s.PhoneNumber};
  // The font only once one was chosen: a file that never had the key keeps the window layer's choice.
  const std::string font = FontKeyText(s.FontFamily, s.FontSize);
  const bool written =
      s.FontFamily.empty() && s.FontSize <= 0
          ? WritePrivateProfileStrings(
                {portKey, baudKey, parityKey, stopKey, dataKey, initKey, prefixKey, numberKey}, iniPath, &why)
          : WritePrivateProfileStrings({portKey,
                                        baudKey,
                                        parityKey,
                                        stopKey,
                                        dataKey,
                                        initKey,
                                        prefixKey,
                                        numberKey,
                                        {TerminalSection, "Font", font}},
                                       iniPath, &why);
  // A value that cannot be stored (none can come from the dialogs) leaves no reason: only a file
  // that was not written is told.
  if (!written && !why.empty())
    std::fprintf(stderr, "tavlin: %s: the settings are not saved: %s\n", iniPath.c_str(), why.c_str());
}

}  // namespace tavlin

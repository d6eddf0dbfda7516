#pragma once
// The settings that outlive a run, and their load and save through the private profile file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/profile.h"

namespace tavlin {

inline constexpr std::size_t SettingsTextRoom = 50;  // characters of ModemInit, DialPrefix, PhoneNumber

struct TTermSettings {
  char CommPort = '1';     // '1'..'4'; '\0' means no character (a present but empty value)
  uint16_t BaudCode = 24;  // baud in hundreds; only the first two digits reach the line
  char ParityChar = 'n';
  char StopBitsChar = '1';
  char DataBitsChar = '8';
  std::string ModemInit = "ATZ";        // at most SettingsTextRoom characters
  std::string DialPrefix = "ATDT";      // at most SettingsTextRoom characters
  std::string PhoneNumber = "5550123";  // at most SettingsTextRoom characters
  // The terminal font the Font command chose, saved as "Font=FAMILY,SIZE" (pixels); an empty family
  // and size 0 (no key) leave the choice to the window layer's list of faces.
  std::string FontFamily;
  int FontSize = 0;
};

// "FAMILY,SIZE" of the Font key and back; a size that is no number from 1 to 999 reads as 0.
std::string FontKeyText(const std::string& family, int size);
void ParseFontKey(const std::string& text, std::string& family, int& size);

inline constexpr const char* IniFileName = "Tavlin.ini";
inline constexpr const char* TerminalSection = "Terminal Setting";
inline constexpr const char* DialingSection = "Dialing";

// The settings file in a directory: "/a/b" -> "/a/b/Tavlin.ini", "/" -> "/Tavlin.ini".
std::string MakeIniPath(const std::string& workingDirectory);
// The settings file in the current directory (relative "Tavlin.ini" if the directory cannot be told).
std::string CurrentIniPath();

// Reads the eight settings in their fixed order, then the font; each missing key keeps the field's current
// value. A file that is there but not taken (not a regular file, larger than 1 MiB) leaves every value as it
// is, and standard error says so in one line.
void LoadSettings(TTermSettings& settings, const TProfileText& file);
void LoadSettings(TTermSettings& settings, const std::string& iniPath);
// Writes all eight settings, and the font when one was chosen. A file that must not be written (read-only, a
// link of another user's, not taken at all) is left as it is; that, and any other failure, is told in one
// line on standard error with the path and the reason. The next start then reads the old values.
void SaveSettings(const TTermSettings& settings, const std::string& iniPath);

}  // namespace tavlin

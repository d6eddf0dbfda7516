#pragma once
// The dialling directory: the hosts the user reaches often, in the section "Directory" of the
// settings file, one key per host:
//
//   [Directory]
//   Shuimu=telnet://bbs.example.org, encoding=gbk, emulation=ansi, size=80x24
//   Office modem=9,5551234
//
// The key is the entry's name; the value its number or address (a phone number, which may hold
// commas, host[:port], or any port device: telnet://, tcp://, exec:), then optionally what that host
// wants, each as ", name=value": encoding, emulation, size (COLSxROWS). So an address never holds a
// comma followed by a word and "=".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile.h"

namespace tavlin {

inline constexpr const char* DirectorySection = "Directory";

struct TDirectoryEntry {
  std::string Name;
  std::string Address;
  std::string Encoding;            // "" when the entry does not say
  std::string Emulation;           // ""  when the entry does not say
  uint16_t Columns = 0, Rows = 0;  // 0 when the entry does not say
};

// The entries in the file's order. An entry that cannot be read (no address, a size that is no
// COLSxROWS, an option it does not know) is left out, and a sentence saying why is added to problems.
std::vector<TDirectoryEntry> LoadDirectory(const TProfileText& iniFile, std::vector<std::string>& problems);
// One entry read from its name and value; false with why set when it cannot be.
bool ParseDirectoryEntry(std::string_view name, std::string_view value, TDirectoryEntry& entry,
                         std::string& why);
// The value an entry is saved as, which ParseDirectoryEntry reads back to the same entry.
std::string DirectoryValue(const TDirectoryEntry& entry);
// The entry of that name, in any case; nullptr when there is none.
const TDirectoryEntry* FindDirectoryEntry(const std::vector<TDirectoryEntry>& entries, std::string_view name);

}  // namespace tavlin

/*
 * Turns the lines of the settings file's directory section into entries and back, and looks
 * entries up by name. LoadDirectory reads each key with its value and hands both to
 * ParseDirectoryEntry, which splits the value into an address and comma-separated options; a line
 * it refuses becomes a message in problems, and the load goes on. DirectoryValue writes the same
 * syntax that the parser reads, so a change to one needs the matching change in the other.
 */
#include "settings/directory.h"

#include <charconv>

#include "core/ascii.h"

namespace tavlin {

namespace {

// Strips spaces and tabs only. The result is a view into the caller's characters, so it must not
// outlive them.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Where the options begin: the first comma followed by "word=", a word of letters, so a phone
// number's commas stay in the address and a misspelt option is told rather than dialled.
std::size_t OptionsStart(std::string_view value) {
  for (std::size_t comma = value.find(','); comma != std::string_view::npos;
       comma = value.find(',', comma + 1)) {
    // In "555,,12, size=80x25" the first two commas give the names ",12, size" and "12, size",
    // which are not all letters; the third gives "size", so the address is "555,,12".
    const std::string_view rest = Trim(value.substr(comma + 1));
    const std::size_t eq = rest.find('=');
    if (eq == std::string_view::npos || eq == 0) continue;
    const std::string_view name = Trim(rest.substr(0, eq));
    bool word = !name.empty();
    for (char c : name) word = word && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    if (word) return comma;
  }
  return std::string_view::npos;
}

bool ParseNumber(std::string_view text, uint16_t low, uint16_t high, uint16_t& out) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits: a sign, an inner space as in "80 x 25", empty text or an
  // overflow is refused. As high is 16-bit, the cast below loses nothing.
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) return false;
  out = static_cast<uint16_t>(value);
  return true;
}

std::string Lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

}  // namespace

bool ParseDirectoryEntry(std::string_view name, std::string_view value, TDirectoryEntry& entry,
                         std::string& why) {
  // Filled apart from the caller's entry, which stays untouched when a later option is refused.
  TDirectoryEntry e;
  e.Name = std::string(Trim(name));
  const std::size_t options = OptionsStart(value);
  // Without options the position is npos, and substr then takes the whole value.
  e.Address = std::string(Trim(value.substr(0, options)));
  if (e.Name.empty()) {
    why = "an entry without a name";
    return false;
  }
  if (e.Address.empty()) {
    why = "no number or address";
    return false;
  }
  std::string_view rest = options == std::string_view::npos ? std::string_view() : value.substr(options + 1);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view option = Trim(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const std::size_t eq = option.find('=');
    // With no "=" the whole option is the key and its text is empty, which each branch below
    // refuses. A repeated option overwrites the earlier one.
    const std::string_view key = Trim(option.substr(0, eq));
    const std::string_view text =
        eq == std::string_view::npos ? std::string_view() : Trim(option.substr(eq + 1));
    if (EqualsIgnoringAsciiCase(key, "encoding") && !text.empty()) {
      e.Encoding = Lowercase(text);
    } else if (EqualsIgnoringAsciiCase(key, "emulation") && !text.empty()) {
      e.Emulation = Lowercase(text);
    } else if (EqualsIgnoringAsciiCase(key, "size")) {
      const std::size_t x = text.find_first_of("xX");
      if (x == std::string_view::npos || !ParseNumber(text.substr(0, x), 10, 1000, e.Columns) ||
          !ParseNumber(text.substr(x + 1), 2, 1000, e.Rows)) {
        why = "size \"" + std::string(text) + "\" is not COLSxROWS (10 to 1000 columns, 2 to 1000 rows)";
        return false;
      }
    } else {
      why = "\"" + std::string(option) + "\" is not encoding=, emulation= or size=";
      return false;
    }
  }
  entry = std::move(e);
  return true;
}

std::vector<TDirectoryEntry> LoadDirectory(const TProfileText& iniFile, std::vector<std::string>& problems) {
  std::vector<TDirectoryEntry> entries;
  for (const std::string& name : GetPrivateProfileKeys(DirectorySection, iniFile)) {
    const std::string value = GetPrivateProfileString(DirectorySection, name, "", 4096, iniFile);
    TDirectoryEntry entry;
    std::string why;
    if (ParseDirectoryEntry(name, value, entry, why)) {
      entries.push_back(std::move(entry));
    } else {
      problems.push_back(iniFile.Path + ": [" + DirectorySection + "] " + name + ": " + why + "; left out");
    }
  }
  return entries;
}

std::string DirectoryValue(const TDirectoryEntry& entry) {
  std::string value = entry.Address;
  if (!entry.Encoding.empty()) value += ", encoding=" + entry.Encoding;
  if (!entry.Emulation.empty()) value += ", emulation=" + entry.Emulation;
  // A zero in either dimension leaves the size out; the parser would refuse it.
  if (entry.Columns && entry.Rows)
    value += ", size=" + std::to_string(entry.Columns) + "x" + std::to_string(entry.Rows);
  return value;
}

const TDirectoryEntry* FindDirectoryEntry(const std::vector<TDirectoryEntry>& entries,
                                          std::string_view name) {
  // The first of equal names wins. The pointer is into the caller's vector and is good only until
  // that changes or goes.
  for (const TDirectoryEntry& entry : entries)
    if (EqualsIgnoringAsciiCase(entry.Name, Trim(name))) return &entry;
  return nullptr;
}

}  // namespace tavlin

#pragma once
// Private profile files: "[Section]" lines followed by "key=value" lines. Section and key names match
// without regard to case, blanks around names and values do not count, lines starting with ';' are
// comments, and LF or CR LF end a line. A value written with blanks at its ends, or wrapped in double
// quotes, is stored in quotes so that it reads back exactly.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tavlin {

// Copies the key's value cut to size - 1 characters; the default when file, section or key is missing.
// A key present with an empty value yields an empty text.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t size,
                                    const std::string& file);

// The leading decimal digits of the key's value (0 when there are none, the largest unsigned when they
// overflow); the default when file, section or key is missing.
unsigned GetPrivateProfileInt(std::string_view section, std::string_view key, unsigned defaultValue,
                              const std::string& file);

// Creates file, section and key as needed and replaces the key's value; every other line stays as it
// was. The file is replaced atomically. True when written; false when the file could not be replaced
// or a name or value cannot be stored (a line end in it, a ']' in a section or '=' in a key name).
bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& file);

struct TProfileEntry {
  std::string_view Section, Key, Value;
};

// Several keys written as WritePrivateProfileString writes each, in one replacement of the file, so
// that a write interrupted at any moment leaves the old file or the new one, never some keys of each.
// An entry that cannot be stored is left out; true only when every entry was stored.
bool WritePrivateProfileStrings(std::initializer_list<TProfileEntry> entries, const std::string& file);

}  // namespace tavlin

#pragma once
// Private profile files: "[Section]" lines followed by "key=value" lines. Section and key names match
// without regard to case, blanks around names and values do not count, lines starting with ';' are
// comments, and LF, CR LF or a CR alone end a line. A UTF-8 byte-order mark at the start is skipped,
// and kept when the file is written. A value written with blanks at its ends, or wrapped in double
// quotes, is stored in quotes so that it reads back exactly; two quotes alone are the empty text.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

// A larger file is not taken as a settings file: it is neither read nor written.
inline constexpr std::size_t MaxProfileBytes = std::size_t{1} << 20;

// A profile file as read once, so that many keys are looked up in one reading.
struct TProfileText {
  enum class TState { Read, Missing, NotTaken };
  std::string Path;
  TState State = TState::Missing;
  std::string Text;    // the whole file when Read
  std::string Reason;  // when NotTaken: why ("it is not a regular file", "it is larger than 1 MiB")
};

// Reads the file whole. A missing file is Missing; one that is not a regular file (a FIFO is never
// waited for), cannot be read or is larger than MaxProfileBytes is NotTaken.
TProfileText ReadPrivateProfile(const std::string& file);

// Copies the key's value cut to size - 1 characters; the default when file, section or key is missing.
// A key present with an empty value yields an empty text.
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t size,
                                    const TProfileText& profile);
std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t size, const std::string& file);

// The keys of a section in the order the file has them, each once (as the first copy names it), as
// GetPrivateProfileString lists them when asked for no key; none when file or section is missing.
std::vector<std::string> GetPrivateProfileKeys(std::string_view section, const TProfileText& profile);

// The leading decimal digits of the key's value (0 when there are none, the largest unsigned when they
// overflow); the default when file, section or key is missing.
unsigned GetPrivateProfileInt(std::string_view section, std::string_view key, unsigned defaultValue,
                              const TProfileText& profile);
unsigned GetPrivateProfileInt(std::string_view section, std::string_view key, unsigned defaultValue,
                              const std::string& file);

// Creates file, section and key as needed and replaces the key's value; every other line stays as it
// was. True when written; false when the file could not be written or a name or value cannot be stored
// (a line end in it, a ']' in a section or '=' in a key name).
bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& file);

struct TProfileEntry {
  std::string_view Section, Key, Value;
  bool Remove = false;  // the key's line is taken out instead (nothing when it is not there)
};

// Several keys written as WritePrivateProfileString writes each, in one replacement of the file, so
// that a write interrupted at any moment leaves the old file or the new one, never some keys of each.
// An entry that cannot be stored is left out; true only when every entry was stored.
//
// The file is written only as the user means it, as platform/user_files.h writes: never a file that
// is read-only for the user, never through a link someone else owns, never one that is not taken as
// a profile. It is replaced atomically; when its folder has no room for a temporary file, it is
// rewritten in place so the keys are not lost. When the file was not written, *why (if given) says why.
bool WritePrivateProfileStrings(std::initializer_list<TProfileEntry> entries, const std::string& file,
                                std::string* why = nullptr);

}  // namespace tavlin

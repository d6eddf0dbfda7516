// Private profile files over POSIX. A file is read once and parsed in one pass over its bytes, so a
// binary file costs a scan and nothing more. A write keeps every byte of every other line and puts the
// file in place through platform/posix/file_replace.h.
#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ascii.h"
#include "platform/posix/file_replace.h"
#include "platform/posix/regular_file.h"

namespace tavlin {
namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// Where the lines start: after a byte-order mark, which editors on other systems put there.
std::size_t FirstLine(std::string_view text) {
  return text.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
}

// One line of the file, as offsets into its text.
struct TLine {
  enum class TKind { Other, Section, Entry };
  std::size_t Begin = 0;  // first byte of the line
  std::size_t End = 0;    // end of its content, before its line end
  std::size_t Next = 0;   // first byte of the next line
  TKind Kind = TKind::Other;
  std::string_view Name;       // section name or key, trimmed
  std::size_t ValueBegin = 0;  // the value as stored (quotes included), trimmed
  std::size_t ValueEnd = 0;
};

TLine ParseLine(std::string_view text, std::size_t begin) {
  TLine line;
  line.Begin = begin;
  const std::size_t end = text.find_first_of("\r\n", begin);
  if (end != std::string_view::npos) {
    line.End = end;
    line.Next = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  } else {
    line.End = line.Next = text.size();
  }
  std::string_view content = Trim(text.substr(begin, line.End - begin));
  if (content.empty() || content.front() == ';') return line;
  if (content.front() == '[') {
    std::size_t close = content.find(']');
    if (close != std::string_view::npos) {
      line.Kind = TLine::TKind::Section;
      line.Name = Trim(content.substr(1, close - 1));
    }
    return line;
  }
  std::size_t eq = content.find('=');
  if (eq == std::string_view::npos) return line;
  line.Kind = TLine::TKind::Entry;
  line.Name = Trim(content.substr(0, eq));
  std::string_view value = Trim(content.substr(eq + 1));
  std::size_t contentStart = static_cast<std::size_t>(content.data() - text.data());
  if (value.empty()) {
    line.ValueBegin = line.ValueEnd = contentStart + eq + 1;
    // An empty value is written right after the '=', keeping the blanks that follow it.
    while (line.ValueBegin < line.End && IsBlank(text[line.ValueBegin])) ++line.ValueBegin;
    line.ValueEnd = line.ValueBegin;
  } else {
    line.ValueBegin = static_cast<std::size_t>(value.data() - text.data());
    line.ValueEnd = line.ValueBegin + value.size();
  }
  return line;
}

// Calls visit(line, inSection) for every line; inSection tells whether the line lies in a section
// named `section`. Stops early when visit returns false.
template <typename Visit>
void ForEachLine(std::string_view text, std::string_view section, Visit&& visit) {
  bool inSection = false;
  for (std::size_t pos = FirstLine(text); pos < text.size();) {
    TLine line = ParseLine(text, pos);
    if (line.Kind == TLine::TKind::Section) inSection = EqualsIgnoringAsciiCase(line.Name, section);
    if (!visit(line, inSection)) return;
    pos = line.Next;
  }
}

// The profile named `name` in `folder` (AT_FDCWD: the current one), as ReadPrivateProfile reads it.
TProfileText ReadProfileAt(int folder, const std::string& name, const std::string& file) {
  TProfileText profile;
  profile.Path = file;
  auto notTaken = [&profile](std::string reason) {
    profile.State = TProfileText::TState::NotTaken;
    profile.Text.clear();
    profile.Reason = std::move(reason);
    return profile;
  };
  struct stat st {};
  bool notRegular = false;
  // Through no link when the folder is held: the writer has followed the links already.
  const TUniqueFd fd =
      OpenRegularFileAt(folder, name, st, notRegular, folder == AT_FDCWD ? O_RDONLY : O_RDONLY | O_NOFOLLOW);
  if (notRegular) return notTaken("it is not a regular file");
  if (!fd.Valid()) {
    if (errno == ENOENT || errno == ENOTDIR) return profile;  // Missing
    return notTaken(std::strerror(errno));
  }
  const std::string tooLarge = "it is larger than 1 MiB, so it is not taken as a settings file";
  if (static_cast<uint64_t>(st.st_size) > MaxProfileBytes) return notTaken(tooLarge);
  // Room for one byte more than the file holds, growing up to one more than may be taken: a file
  // that grows meanwhile is read whole, or seen to pass the limit.
  profile.Text.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == profile.Text.size()) {
      if (got > MaxProfileBytes) break;
      profile.Text.resize(std::min(got * 2, MaxProfileBytes + 1));
    }
    const ssize_t n = ::read(fd.Get(), profile.Text.data() + got, profile.Text.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return notTaken(std::strerror(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got > MaxProfileBytes) return notTaken(tooLarge);
  profile.Text.resize(got);
  profile.State = TProfileText::TState::Read;
  return profile;
}

}  // namespace

TProfileText ReadPrivateProfile(const std::string& file) { return ReadProfileAt(AT_FDCWD, file, file); }

namespace {

// The stored value of section/key, quotes removed and cut at a NUL as a C string would be.
std::optional<std::string> LookUp(std::string_view section, std::string_view key,
                                  const TProfileText& profile) {
  // Names are taken as the writer stores them: C strings without blanks at their ends.
  section = Trim(section.substr(0, section.find('\0')));
  key = Trim(key.substr(0, key.find('\0')));
  if (profile.State != TProfileText::TState::Read) return std::nullopt;
  const std::string& text = profile.Text;
  std::optional<std::string> found;
  ForEachLine(text, section, [&](const TLine& line, bool inSection) {
    if (!inSection || line.Kind != TLine::TKind::Entry || !EqualsIgnoringAsciiCase(line.Name, key))
      return true;
    std::string_view value(text.data() + line.ValueBegin, line.ValueEnd - line.ValueBegin);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    value = value.substr(0, value.find('\0'));
    found.emplace(value);
    return false;
  });
  return found;
}

std::string CutToRoom(std::string_view text, std::size_t size) {
  return std::string(text.substr(0, size == 0 ? 0 : size - 1));
}

bool HasLineEnd(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The text stored for a value: quoted when plain storage would not read back the same.
std::string StoredValue(std::string_view value) {
  bool quote = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) ||
                                  (value.size() >= 2 && value.front() == '"' && value.back() == '"'));
  std::string out;
  if (quote) out += '"';
  out += value;
  if (quote) out += '"';
  return out;
}

}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t size,
                                    const TProfileText& profile) {
  std::optional<std::string> value = LookUp(section, key, profile);
  return CutToRoom(value ? std::string_view(*value) : defaultValue, size);
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t size,
                                    const std::string& file) {
  return GetPrivateProfileString(section, key, defaultValue, size, ReadPrivateProfile(file));
}

unsigned GetPrivateProfileInt(std::string_view section, std::string_view key, unsigned defaultValue,
                              const std::string& file) {
  return GetPrivateProfileInt(section, key, defaultValue, ReadPrivateProfile(file));
}

std::vector<std::string> GetPrivateProfileKeys(std::string_view section, const TProfileText& profile) {
  std::vector<std::string> keys;
  if (profile.State != TProfileText::TState::Read) return keys;
  section = Trim(section.substr(0, section.find('\0')));
  ForEachLine(profile.Text, section, [&](const TLine& line, bool inSection) {
    if (!inSection || line.Kind != TLine::TKind::Entry || line.Name.empty()) return true;
    for (const std::string& key : keys)
      if (EqualsIgnoringAsciiCase(key, line.Name)) return true;
    keys.emplace_back(line.Name);
    return true;
  });
  return keys;
}

unsigned GetPrivateProfileInt(std::string_view section, std::string_view key, unsigned defaultValue,
                              const TProfileText& profile) {
  std::optional<std::string> value = LookUp(section, key, profile);
  if (!value) return defaultValue;
  unsigned result = 0;
  for (char c : *value) {
    if (c < '0' || c > '9') break;
    unsigned digit = static_cast<unsigned>(c - '0');
    if (result > (UINT_MAX - digit) / 10) return UINT_MAX;
    result = result * 10 + digit;
  }
  return result;
}

namespace {

// Sets section/key to value in the file's text, as WritePrivateProfileString does on disk. False,
// with the text unchanged, for a name or value that cannot be stored.
bool SetProfileString(std::string& text, std::string_view section, std::string_view key,
                      std::string_view value) {
  // A value is a C string: what follows a NUL is not part of it.
  value = value.substr(0, value.find('\0'));
  section = Trim(section.substr(0, section.find('\0')));
  key = Trim(key.substr(0, key.find('\0')));
  // Names and values that would read back as other lines, or not at all, are refused.
  if (HasLineEnd(section) || HasLineEnd(key) || HasLineEnd(value)) return false;
  if (section.find(']') != std::string_view::npos || key.empty() || key.find('=') != std::string_view::npos ||
      key.front() == ';' || key.front() == '[')
    return false;

  // New lines take the line end the file already uses.
  std::string_view eol = "\n";
  if (const std::size_t end = text.find_first_of("\r\n"); end != std::string::npos && text[end] == '\r')
    eol = text.compare(end, 2, "\r\n") == 0 ? "\r\n" : "\r";
  const std::string stored = StoredValue(value);

  std::optional<TLine> entry;        // the key's line, when present
  std::optional<TLine> lastInFirst;  // last entry (or header) of the first section with that name
  bool firstSectionSeen = false, inFirst = false;
  ForEachLine(text, section, [&](const TLine& line, bool inSection) {
    if (line.Kind == TLine::TKind::Section) {
      if (inFirst) inFirst = false;
      if (inSection && !firstSectionSeen) {
        firstSectionSeen = inFirst = true;
        lastInFirst = line;
      }
      return true;
    }
    if (inSection && line.Kind == TLine::TKind::Entry && EqualsIgnoringAsciiCase(line.Name, key)) {
      entry = line;
      return false;
    }
    if (inFirst && line.Kind == TLine::TKind::Entry) lastInFirst = line;
    return true;
  });

  std::string out;
  out.reserve(text.size() + stored.size() + section.size() + key.size() + 16);
  if (entry) {
    out.append(text, 0, entry->ValueBegin);
    out += stored;
    out.append(text, entry->ValueEnd, std::string::npos);
  } else if (lastInFirst) {
    std::string_view head(text.data(), lastInFirst->Next);
    out += head;
    if (lastInFirst->Next == lastInFirst->End) out += eol;  // the file's last line had no line end
    // The new line ends as the one before it: in a file of mixed line ends, a CR put before an LF
    // that follows would make one CR LF of the two and swallow a line.
    std::string_view ending(text.data() + lastInFirst->End, lastInFirst->Next - lastInFirst->End);
    out.append(key).append("=").append(stored).append(ending.empty() ? eol : ending);
    out.append(text, lastInFirst->Next, std::string::npos);
  } else {
    // A new section after a blank line, on a line of its own even when the last line has no end.
    out = text;
    if (out.size() > FirstLine(out)) {
      if (out.back() != '\n' && out.back() != '\r') out += eol;
      out += eol;
    }
    out.append("[").append(section).append("]").append(eol);
    out.append(key).append("=").append(stored).append(eol);
  }
  text = std::move(out);
  return true;
}

// Takes the key's line out of every section of that name, as SetProfileString finds it.
bool RemoveProfileKey(std::string& text, std::string_view section, std::string_view key) {
  section = Trim(section.substr(0, section.find('\0')));
  key = Trim(key.substr(0, key.find('\0')));
  if (key.empty()) return false;
  std::vector<std::pair<std::size_t, std::size_t>> lines;  // begin and next of each line to go
  ForEachLine(text, section, [&](const TLine& line, bool inSection) {
    if (inSection && line.Kind == TLine::TKind::Entry && EqualsIgnoringAsciiCase(line.Name, key))
      lines.emplace_back(line.Begin, line.Next);
    return true;
  });
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) text.erase(it->first, it->second - it->first);
  return true;
}

}  // namespace

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& file) {
  return WritePrivateProfileStrings({{section, key, value}}, file);
}

bool WritePrivateProfileStrings(std::initializer_list<TProfileEntry> entries, const std::string& file,
                                std::string* why) {
  std::string reason;
  auto notWritten = [&](std::string r) {
    if (why) *why = std::move(r);
    return false;
  };
  TWriteTarget target;
  if (!FindWriteTarget(file, target, reason)) return notWritten(reason);
  // Never replace a file we could not take as a profile: its bytes would be lost.
  TProfileText profile;
  if (target.Exists) profile = ReadProfileAt(target.Folder.Get(), target.Name, target.Path);
  if (profile.State == TProfileText::TState::NotTaken) return notWritten(profile.Reason);
  std::string& text = profile.Text;
  bool all = true, any = false;
  for (const TProfileEntry& e : entries) {
    const bool stored = e.Remove ? RemoveProfileKey(text, e.Section, e.Key)
                                 : SetProfileString(text, e.Section, e.Key, e.Value);
    all = all && stored;
    any = any || stored;
  }
  if (!any) return notWritten("nothing in it can be stored");
  // The next start would not take a larger file, and every setting would be lost from then on.
  if (text.size() > MaxProfileBytes)
    return notWritten("it would grow to " + std::to_string(text.size()) +
                      " bytes, past the 1 MiB that is read at start, so the old file is kept as it was");
  if (!ReplaceFile(target, text, TReplaceMode::InPlaceIfNeeded, reason)) return notWritten(reason);
  return all;
}

}  // namespace tavlin

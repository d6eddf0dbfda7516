// Private profile files over POSIX. Reads parse the whole file in one pass over its bytes, so a large
// or binary file costs a scan and nothing more. A write keeps every byte of every other line and
// replaces the file through a temporary file in the same folder, so an interrupted save leaves either
// the old file or the new one.
#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace tavlin {
namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

constexpr char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// One line of the file, as offsets into its text.
struct TLine {
  enum class TKind { Other, Section, Entry };
  std::size_t Begin = 0;       // first byte of the line
  std::size_t End = 0;         // end of its content, before CR LF or LF
  std::size_t Next = 0;        // first byte of the next line
  TKind Kind = TKind::Other;
  std::string_view Name;       // section name or key, trimmed
  std::size_t ValueBegin = 0;  // the value as stored (quotes included), trimmed
  std::size_t ValueEnd = 0;
};

TLine ParseLine(std::string_view text, std::size_t begin) {
  TLine line;
  line.Begin = begin;
  const void* nl = std::memchr(text.data() + begin, '\n', text.size() - begin);
  if (nl) {
    line.End = static_cast<std::size_t>(static_cast<const char*>(nl) - text.data());
    line.Next = line.End + 1;
    if (line.End > begin && text[line.End - 1] == '\r') --line.End;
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
  for (std::size_t pos = 0; pos < text.size();) {
    TLine line = ParseLine(text, pos);
    if (line.Kind == TLine::TKind::Section) inSection = SameName(line.Name, section);
    if (!visit(line, inSection)) return;
    pos = line.Next;
  }
}

enum class TReadResult { Read, Missing, Failed };

// Reads a regular file whole. A missing file is not an error; anything else that stops the read is.
TReadResult ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  // O_NONBLOCK so that a FIFO in the file's place cannot hang the program.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return (errno == ENOENT || errno == ENOTDIR) ? TReadResult::Missing : TReadResult::Failed;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return TReadResult::Failed;
  }
  out.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  for (;;) {
    if (got == out.size()) out.resize(out.size() + 4096);  // the file may have grown
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      out.clear();
      return TReadResult::Failed;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  ::close(fd);
  return TReadResult::Read;
}

// The stored value of section/key, quotes removed and cut at a NUL as a C string would be.
std::optional<std::string> LookUp(std::string_view section, std::string_view key,
                                  const std::string& file) {
  // Names are taken as the writer stores them: C strings without blanks at their ends.
  section = Trim(section.substr(0, section.find('\0')));
  key = Trim(key.substr(0, key.find('\0')));
  std::string text;
  if (ReadWholeFile(file, text) != TReadResult::Read) return std::nullopt;
  std::optional<std::string> found;
  ForEachLine(text, section, [&](const TLine& line, bool inSection) {
    if (!inSection || line.Kind != TLine::TKind::Entry || !SameName(line.Name, key)) return true;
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

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Writes a temporary file next to `path`, flushes it to the disk and renames it over `path`.
bool ReplaceFile(const std::string& path, std::string_view contents) {
  // A settings file that is a symbolic link keeps being one: the file it points at is replaced.
  std::string target = path;
  struct stat linkSt {};
  if (::lstat(path.c_str(), &linkSt) == 0 && S_ISLNK(linkSt.st_mode)) {
    if (char* real = ::realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  struct stat old {};
  bool hadOld = ::stat(target.c_str(), &old) == 0;

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  if (hadOld) {
    // Best effort: the new file keeps the old one's owner and permissions.
    (void)::fchown(fd, old.st_uid, old.st_gid);
    (void)::fchmod(fd, old.st_mode & 07777);
  }
  bool ok = WriteAll(fd, contents) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable.
  std::size_t slash = target.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    (void)::fsync(dirFd);
    ::close(dirFd);
  }
  return true;
}

}  // namespace

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t size,
                                    const std::string& file) {
  std::optional<std::string> value = LookUp(section, key, file);
  return CutToRoom(value ? std::string_view(*value) : defaultValue, size);
}

unsigned GetPrivateProfileInt(std::string_view section, std::string_view key, unsigned defaultValue,
                              const std::string& file) {
  std::optional<std::string> value = LookUp(section, key, file);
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
bool SetProfileString(std::string& text, std::string_view section, std::string_view key, std::string_view value) {
  // A value is a C string: what follows a NUL is not part of it.
  value = value.substr(0, value.find('\0'));
  section = Trim(section.substr(0, section.find('\0')));
  key = Trim(key.substr(0, key.find('\0')));
  // Names and values that would read back as other lines, or not at all, are refused.
  if (HasLineEnd(section) || HasLineEnd(key) || HasLineEnd(value)) return false;
  if (section.find(']') != std::string_view::npos || key.empty() ||
      key.find('=') != std::string_view::npos || key.front() == ';' || key.front() == '[')
    return false;

  std::string eol = "\n";
  if (std::size_t nl = text.find('\n'); nl != std::string::npos && nl > 0 && text[nl - 1] == '\r')
    eol = "\r\n";
  const std::string stored = StoredValue(value);

  std::optional<TLine> entry;       // the key's line, when present
  std::optional<TLine> lastInFirst; // last entry (or header) of the first section with that name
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
    if (inSection && line.Kind == TLine::TKind::Entry && SameName(line.Name, key)) {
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
    out.append(key).append("=").append(stored).append(eol);
    out.append(text, lastInFirst->Next, std::string::npos);
  } else {
    out = text;
    if (!out.empty()) {
      if (out.back() != '\n') out += eol;
      out += eol;
    }
    out.append("[").append(section).append("]").append(eol);
    out.append(key).append("=").append(stored).append(eol);
  }
  text = std::move(out);
  return true;
}

}  // namespace

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& file) {
  return WritePrivateProfileStrings({{section, key, value}}, file);
}

bool WritePrivateProfileStrings(std::initializer_list<TProfileEntry> entries, const std::string& file) {
  std::string text;
  switch (ReadWholeFile(file, text)) {
    case TReadResult::Failed: return false;  // never replace a file we could not read
    case TReadResult::Missing:
    case TReadResult::Read: break;
  }
  bool all = true, any = false;
  for (const TProfileEntry& e : entries) {
    const bool stored = SetProfileString(text, e.Section, e.Key, e.Value);
    all = all && stored;
    any = any || stored;
  }
  return any && ReplaceFile(file, text) && all;
}

}  // namespace tavlin

/*
 * Resolves a path one part at a time, holding each folder open and looking up the next part
 * relative to it, so a folder renamed meanwhile does not divert the walk. The parts still to walk
 * sit in a queue; a link's target is put at its front, after the link's owner has been checked.
 * Beside the descriptor runs a printable path, which has the links already resolved. The walk ends
 * at a file's folder and name, or at a folder, which may be created on the way.
 */
#include "platform/posix/path_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>

namespace tavlin {
namespace {

constexpr int MaxLinks = 40;  // as the kernel allows before ELOOP

// The parts of text put before those still to walk; a trailing slash ends at a folder.
void PushParts(const std::string& text, std::deque<std::string>& parts) {
  std::deque<std::string> front;
  // Empty parts are skipped: "a//b/" gives "a" and "b", and the line after the loop adds ".". That
  // makes "b" no longer the last part, so it must be a folder.
  for (std::size_t begin = 0; begin <= text.size();) {
    const std::size_t slash = std::min(text.find('/', begin), text.size());
    if (slash > begin) front.push_back(text.substr(begin, slash - begin));
    begin = slash + 1;
  }
  if (!text.empty() && text.back() == '/') front.push_back(".");
  parts.insert(parts.begin(), front.begin(), front.end());
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Works on the text alone, which is enough because link names never enter it. "a/b" gives "a", "a"
// gives the empty start folder, that gives "..", and ".." gives "../.."; the root stays the root.
std::string Parent(const std::string& shown) {
  if (shown.empty() || shown == "..") return Join(shown, "..");
  if (shown == "/") return shown;
  const std::size_t slash = shown.find_last_of('/');
  if (shown.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, "..") == 0)
    return Join(shown, "..");
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : shown.substr(0, slash);
}

bool ReadLinkAt(int folder, const std::string& name, std::string& text) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    // readlinkat cuts a long target without saying so, so a full buffer may hold only part of it.
    // A target of exactly 256 bytes is read again with 512.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      text.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

TUniqueFd OpenFolder(int at, const char* name) {
  // O_PATH needs no read permission on the folder itself, so folders the user may only search can
  // be walked through.
  return TUniqueFd(::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

enum class TEnd : uint8_t { File, Folder, MadeFolder };

bool Walk(const std::string& path, TEnd end, TWalkedPath& walked, std::string& why) {
  walked = TWalkedPath{};
  if (path.empty()) {
    why = std::strerror(ENOENT);
    return false;
  }
  const bool absolute = path.front() == '/';
  TUniqueFd folder = OpenFolder(AT_FDCWD, absolute ? "/" : ".");
  std::string shown = absolute ? "/" : "";
  std::deque<std::string> parts;
  PushParts(path, parts);
  int links = 0;
  // A folder that fails to open ends the loop and is reported after it.
  while (folder.Valid() && !parts.empty()) {
    const std::string part = parts.front();
    parts.pop_front();
    const bool last = parts.empty();
    if (part == "." || part == "..") {
      if (part == "..") {
        folder = OpenFolder(folder.Get(), "..");
        shown = Parent(shown);
      }
      continue;
    }
    struct stat status {};
    if (::fstatat(folder.Get(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      const int error = errno;
      // Only the last part may be missing, and only when a file is wanted.
      if (error == ENOENT && last && end == TEnd::File) {
        walked.Name = part;  // a new file
        break;
      }
      if (error == ENOENT && end == TEnd::MadeFolder) {
        // EEXIST means someone else made the name first. Either way the part is queued again, so
        // whatever stands there now gets the same checks as any other.
        if (::mkdirat(folder.Get(), part.c_str(), 0700) != 0 && errno != EEXIST) {
          why = std::strerror(errno);
          return false;
        }
        parts.push_front(part);  // walked into as it is now
        continue;
      }
      why = std::strerror(error);
      return false;
    }
    if (S_ISLNK(status.st_mode)) {
      const std::string at = Join(shown, part);
      if (!TrustedLinkOwner(status.st_uid)) {
        why = at + " is a symbolic link that belongs to another user (uid " + std::to_string(status.st_uid) +
              "), so it is not followed";
        return false;
      }
      std::string text;
      // The count runs over the whole walk, so links that point at each other end with ELOOP at
      // the 41st.
      if (++links > MaxLinks || !ReadLinkAt(folder.Get(), part, text) || text.empty()) {
        why = std::strerror(links > MaxLinks ? ELOOP : text.empty() ? ENOENT : errno);
        return false;
      }
      if (last) walked.ThroughLink = true;
      // A relative target goes on from the folder that holds the link: in /a, a link to ../c
      // queues ".." and "c" and arrives at /c.
      if (text.front() == '/') {
        folder = OpenFolder(AT_FDCWD, "/");
        shown = "/";
      }
      PushParts(text, parts);
      continue;
    }
    if (last && end == TEnd::File) {
      walked.Name = part;  // an existing file, of whatever kind: the caller looks
      break;
    }
    if (!S_ISDIR(status.st_mode)) {
      why = std::strerror(ENOTDIR);
      return false;
    }
    // Without following a link: one put here since the look above fails the open.
    folder = OpenFolder(folder.Get(), part.c_str());
    shown = Join(shown, part);
  }
  if (!folder.Valid()) {
    why = std::strerror(errno);
    return false;
  }
  // Open for reading where the user may, so that what is written in it can be flushed.
  TUniqueFd readable(::openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // A folder that cannot be read keeps its O_PATH descriptor, which still reaches names in it but
  // cannot be flushed.
  walked.Folder = readable.Valid() ? std::move(readable) : std::move(folder);
  walked.Shown = walked.Name.empty() ? (shown.empty() ? "." : shown) : Join(shown, walked.Name);
  return true;
}

}  // namespace

// The effective user counts, as it does for the kernel's own permission checks.
bool TrustedLinkOwner(uid_t owner) { return owner == ::geteuid() || owner == 0; }

bool WalkToFile(const std::string& path, TWalkedPath& walked, std::string& why) {
  return Walk(path, TEnd::File, walked, why);
}

bool WalkToFolder(const std::string& path, bool makeMissing, TWalkedPath& walked, std::string& why) {
  return Walk(path, makeMissing ? TEnd::MadeFolder : TEnd::Folder, walked, why);
}

}  // namespace tavlin

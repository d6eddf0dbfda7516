/*
 * Settles which file a path really means, then replaces its contents. FindWriteTarget walks the
 * links and records the final path and status in a TWriteTarget, which ReplaceFile needs
 * beforehand: the status supplies the owner and mode for the new file and the identity checked
 * before rewriting in place. ReplaceFile tries the temporary file first and turns to the rewrite
 * only when no temporary could be made or filled, the target exists and the mode allows it. The
 * calls that change file contents or names go through FileCalls().
 */
#include "platform/posix/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/file_calls.h"
#include "platform/posix/unique_fd.h"

namespace tavlin {
namespace {

std::string Reason(int error) { return std::strerror(error); }

// Keeps the permission bits and drops the file type: a regular file's 0100644 gives "0644". Four
// octal digits hold the whole mask, so the text fits.
std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// The effective group is compared separately because getgroups need not list it. The call with
// size 0 only returns the count, which sizes the list for the second call.
bool InGroup(gid_t gid) {
  if (gid == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  for (int i = 0; i < got; ++i)
    if (groups[static_cast<std::size_t>(i)] == gid) return true;
  return false;
}

// Gives "/a" for "/a/b", "/" for "/b" and "." for a bare "b", so the result can always be opened
// or prefixed to a name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Where a link's text leads, relative links taken from the link's own folder.
std::string LinkDestination(const std::string& link, const std::string& text) {
  // A link /a/b holding "../c" gives "/a/../c"; the dots stay for the kernel to resolve, since
  // removing them as text could go wrong where a folder is itself a link.
  if (!text.empty() && text.front() == '/') return text;
  return FolderOf(link) + "/" + text;
}

bool ReadLink(const std::string& path, std::string& text) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    // readlink cuts long text without an error and adds no terminator, so a completely filled
    // buffer may be truncated. Only a shorter result is accepted; otherwise the buffer doubles,
    // 256 to 512 and so on.
    if (static_cast<std::size_t>(n) < buffer.size()) {
      text.assign(buffer.data(), static_cast<std::size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// A write may take only part of the data: if 4 of 10 bytes go out, the next round offers the other
// 6. The errno value is copied into error at once, before a later call can change it.
bool WriteAll(TFileCalls& calls, int fd, std::string_view data, int& error) {
  while (!data.empty()) {
    const ssize_t n = calls.Write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Makes the rename itself durable.
void SyncFolder(TFileCalls& calls, const std::string& path) {
  // Errors are ignored here because the rename has already happened and the new contents are in
  // place under the target's name.
  TUniqueFd folder(calls.Open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
  if (!folder.Valid()) return;
  (void)calls.Fsync(folder.Get());
  calls.Close(folder.Release());
}

enum class TAttempt : uint8_t { Done, NoTemporary, Failed };

// The normal path: a temporary file beside the target, flushed, renamed over it. NoTemporary when
// the folder has no room for one (it cannot be made, or the disk is full while writing it).
TAttempt ReplaceThroughTemporary(const TWriteTarget& target, std::string_view contents, std::string& why) {
  TFileCalls& calls = FileCalls();
  std::string temp;
  TUniqueFd file;
  // O_EXCL makes the open fail on a name already in use, so no existing file or link is written
  // through. Only that case moves on to the next number; other errors end the search at once.
  for (int attempt = 0; attempt < 100 && !file.Valid(); ++attempt) {
    temp = target.Path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    file.Reset(calls.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!file.Valid() && errno != EEXIST) {
      why = target.Exists ? "no temporary file can be made beside it: " + Reason(errno) : Reason(errno);
      return TAttempt::NoTemporary;
    }
  }
  if (!file.Valid()) {
    why = "no free name for a temporary file beside it";
    return TAttempt::NoTemporary;
  }
  const int fd = file.Get();
  // The owner is set before the mode because changing the owner can clear the set-user-ID and
  // set-group-ID bits. Both are best effort; a brand-new file keeps 0666 as reduced by the umask.
  if (target.Exists) {
    // The new file keeps the old one's permissions, and its owner where we may give it.
    (void)::fchown(fd, target.Status.st_uid, target.Status.st_gid);
    (void)::fchmod(fd, target.Status.st_mode & 07777);
  }
  int error = 0;
  TAttempt result = TAttempt::Done;
  if (!WriteAll(calls, fd, contents, error)) {
    why = Reason(error);
    // A full disk or quota counts as NoTemporary, since rewriting the old file can reuse the
    // blocks it already has. Other write errors are final.
    result = (error == ENOSPC || error == EDQUOT) ? TAttempt::NoTemporary : TAttempt::Failed;
  } else if (calls.Fsync(fd) != 0) {
    why = Reason(errno);
    result = TAttempt::Failed;
  }
  // Closed through the calls, and a failure counts: a write the disk refused may show only here.
  if (calls.Close(file.Release()) != 0 && result == TAttempt::Done) {
    why = Reason(errno);
    result = TAttempt::Failed;
  }
  if (result == TAttempt::Done && calls.Rename(temp.c_str(), target.Path.c_str()) != 0) {
    why = Reason(errno);
    result = TAttempt::Failed;
  }
  // Whatever failed, the target has not been touched yet, so removing the temporary is the only
  // cleanup.
  if (result != TAttempt::Done) {
    calls.Unlink(temp.c_str());
    return result;
  }
  SyncFolder(calls, target.Path);
  return TAttempt::Done;
}

// The old file rewritten where it lies: room for the new size reserved first, so that a full disk
// refuses before a byte is overwritten; then written, cut to its length and flushed to the disk.
bool RewriteInPlace(const TWriteTarget& target, std::string_view contents, std::string& why) {
  TFileCalls& calls = FileCalls();
  // No O_TRUNC, so the old bytes survive until the checks below pass. O_NONBLOCK keeps the open
  // from waiting if a FIFO now has this name.
  TUniqueFd file(calls.Open(target.Path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
  if (!file.Valid()) {
    why = Reason(errno);
    return false;
  }
  const int fd = file.Get();
  struct stat now {};
  // Device and inode must match what FindWriteTarget saw, otherwise another file has taken the
  // name since.
  bool ok = ::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == target.Status.st_dev &&
            now.st_ino == target.Status.st_ino;
  if (!ok) why = "it changed while it was being saved";
  const auto size = static_cast<off_t>(contents.size());
  // Only growth needs room: going from 100 to 300 bytes reserves 300, while a shorter text skips
  // this. Allocate returns its error instead of setting errno.
  if (ok && size > now.st_size) {
    const int error = calls.Allocate(fd, size);
    // A file system without the call simply grows the file as it is written.
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
      why = Reason(error);
      ok = false;
    }
  }
  int error = 0;
  if (ok && !WriteAll(calls, fd, contents, error)) {
    why = "written only in part: " + Reason(error);
    ok = false;
  }
  // Cutting comes after writing: 100 bytes written over 300 leave 200 old ones at the end, which
  // this removes.
  if (ok && calls.Ftruncate(fd, size) != 0) {
    why = Reason(errno);
    ok = false;
  }
  if (ok && calls.Fsync(fd) != 0) {
    why = Reason(errno);
    ok = false;
  }
  // The descriptor is closed on every path, but a close error is reported only if nothing failed
  // earlier, so the first reason is kept.
  if (calls.Close(file.Release()) != 0 && ok) {
    why = Reason(errno);
    ok = false;
  }
  return ok;
}

}  // namespace

// The first class that matches decides alone, as in the kernel's mode check: an owner with mode
// 0466 gets false although group and others may write.
bool WritableByMode(const struct stat& status) {
  const uid_t user = ::geteuid();
  if (user == 0) return (status.st_mode & 0222) != 0;
  if (status.st_uid == user) return (status.st_mode & S_IWUSR) != 0;
  if (InGroup(status.st_gid)) return (status.st_mode & S_IWGRP) != 0;
  return (status.st_mode & S_IWOTH) != 0;
}

// Each round looks at one path with lstat, which does not follow a final link, so every such link
// is checked before its destination is. The target is filled in only on success.
bool FindWriteTarget(const std::string& path, TWriteTarget& target, std::string& why) {
  target = TWriteTarget{};
  std::string at = path;
  for (int links = 0;; ++links) {
    struct stat status {};
    if (::lstat(at.c_str(), &status) != 0) {
      // A missing path is a new file only if no link was followed; at the end of a link it is
      // refused.
      if (errno == ENOENT && links == 0) {
        target.Path = at;  // a new file
        return true;
      }
      why = errno == ENOENT ? "it is a symbolic link to a file that does not exist" : Reason(errno);
      return false;
    }
    if (S_ISLNK(status.st_mode)) {
      if (status.st_uid != ::geteuid()) {
        why = "it is a symbolic link that belongs to another user (uid " + std::to_string(status.st_uid) +
              "), so it is not followed";
        return false;
      }
      std::string text;
      // Up to 40 links are followed and one more is refused with ELOOP, which also ends links that
      // form a circle.
      if (links >= 40 || !ReadLink(at, text)) {
        why = links >= 40 ? Reason(ELOOP) : Reason(errno);
        return false;
      }
      at = LinkDestination(at, text);
      continue;
    }
    if (!S_ISREG(status.st_mode)) {
      why = links == 0 ? "it is not a regular file"
                       : "it is a symbolic link to something that is not a regular file";
      return false;
    }
    if (!WritableByMode(status)) {
      why = "it is read-only for this user (mode " + Octal(status.st_mode) + ", owner uid " +
            std::to_string(status.st_uid) + ")";
      return false;
    }
    target.Path = at;
    target.Exists = true;
    target.Status = status;
    return true;
  }
}

// A Failed attempt never leads to the rewrite. When both ways are tried and fail, why holds the
// two reasons joined, the temporary file's first.
bool ReplaceFile(const TWriteTarget& target, std::string_view contents, TReplaceMode mode, std::string& why) {
  const TAttempt attempt = ReplaceThroughTemporary(target, contents, why);
  if (attempt == TAttempt::Done) return true;
  if (attempt == TAttempt::Failed || mode != TReplaceMode::InPlaceIfNeeded || !target.Exists) return false;
  const std::string noTemporary = why;
  if (RewriteInPlace(target, contents, why)) return true;
  why = noTemporary + "; in place: " + why;
  return false;
}

}  // namespace tavlin

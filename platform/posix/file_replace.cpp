#include "platform/posix/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/file_calls.h"
#include "platform/posix/path_walk.h"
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

// All of data written; *written (if given) counts what was, so a failure tells whether any was.
bool WriteAll(TFileCalls& calls, int fd, std::string_view data, int& error, std::size_t* written = nullptr) {
  while (!data.empty()) {
    const ssize_t n = calls.Write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
    if (written) *written += static_cast<std::size_t>(n);
  }
  return true;
}

// Makes the rename itself durable.
void SyncFolder(TFileCalls& calls, const TWriteTarget& target) { (void)calls.Fsync(target.Folder.Get()); }

enum class TAttempt : uint8_t { Done, NoTemporary, Failed };

// The normal path: a temporary file beside the target, flushed, renamed over it. NoTemporary when
// the folder has no room for one (it cannot be made, or the disk is full while writing it).
TAttempt ReplaceThroughTemporary(const TWriteTarget& target, std::string_view contents, std::string& why) {
  TFileCalls& calls = FileCalls();
  const int folder = target.Folder.Get();
  std::string temp;
  TUniqueFd file;
  for (int attempt = 0; attempt < 100 && !file.Valid(); ++attempt) {
    temp = target.Name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    file.Reset(
        calls.OpenAt(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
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
  if (target.Exists) {
    // The new file keeps the old one's permissions, and its owner where we may give it.
    (void)::fchown(fd, target.Status.st_uid, target.Status.st_gid);
    (void)::fchmod(fd, target.Status.st_mode & 07777);
  }
  int error = 0;
  TAttempt result = TAttempt::Done;
  if (!WriteAll(calls, fd, contents, error)) {
    why = Reason(error);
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
  if (result == TAttempt::Done && calls.RenameAt(folder, temp.c_str(), target.Name.c_str()) != 0) {
    why = Reason(errno);
    result = TAttempt::Failed;
  }
  if (result != TAttempt::Done) {
    calls.UnlinkAt(folder, temp.c_str());
    return result;
  }
  SyncFolder(calls, target);
  return TAttempt::Done;
}

// The file's bytes from its start, read without moving its offset.
bool ReadWhole(int fd, off_t size, std::string& bytes) {
  bytes.resize(static_cast<std::size_t>(size));
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

// After a failed rewrite: the old bytes written back over what was written, the old length again,
// and a flush tried. The old bytes take no more room than they had, so this works on a full disk.
bool PutBack(TFileCalls& calls, int fd, const std::string& old) {
  int error = 0;
  if (::lseek(fd, 0, SEEK_SET) != 0 || !WriteAll(calls, fd, old, error)) return false;
  if (calls.Ftruncate(fd, static_cast<off_t>(old.size())) != 0) return false;
  (void)calls.Fsync(fd);
  return true;
}

// The old file rewritten where it lies: its bytes kept first, room for the new size reserved
// without changing its length, so that a full disk refuses before a byte is overwritten; then
// written, cut to its length and flushed to the disk. A step that fails puts the old bytes back.
bool RewriteInPlace(const TWriteTarget& target, std::string_view contents, std::string& why) {
  TFileCalls& calls = FileCalls();
  TUniqueFd file(calls.OpenAt(target.Folder.Get(), target.Name.c_str(),
                              O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0));
  if (!file.Valid()) {
    why = Reason(errno);
    return false;
  }
  const int fd = file.Get();
  struct stat now {};
  std::string old;
  bool ok = ::fstat(fd, &now) == 0 && S_ISREG(now.st_mode) && now.st_dev == target.Status.st_dev &&
            now.st_ino == target.Status.st_ino;
  if (!ok) why = "it changed while it was being saved";
  if (ok && !ReadWhole(fd, now.st_size, old)) {
    why = "its old bytes cannot be read: " + Reason(errno);
    ok = false;
  }
  const auto size = static_cast<off_t>(contents.size());
  if (ok && size > now.st_size) {
    const int error = calls.Allocate(fd, size);
    // A file system without the call simply grows the file as it is written.
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
      why = Reason(error);
      ok = false;
    }
  }
  const bool readyToWrite = ok;
  int error = 0;
  std::size_t written = 0;
  if (ok && !WriteAll(calls, fd, contents, error, &written)) {
    why = "written only in part: " + Reason(error);
    ok = false;
  }
  if (ok && calls.Ftruncate(fd, size) != 0) {
    why = Reason(errno);
    ok = false;
  }
  if (ok && calls.Fsync(fd) != 0) {
    why = Reason(errno);
    ok = false;
  }
  // Nothing written and the length kept by the reservation: the old file is as it was already.
  if (!ok && readyToWrite && written > 0 && !PutBack(calls, fd, old))
    why += "; the old file could not be put back as it was";
  // Once flushed, the new bytes are on the disk: a failure to close takes nothing from them.
  calls.Close(file.Release());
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

bool FindWriteTarget(const std::string& path, TWriteTarget& target, std::string& why) {
  target = TWriteTarget{};
  TWalkedPath walked;
  if (!WalkToFile(path, walked, why)) return false;
  const char* notRegular = walked.ThroughLink
                               ? "it is a symbolic link to something that is not a regular file"
                               : "it is not a regular file";
  if (walked.Name.empty()) {
    why = notRegular;
    return false;
  }
  target.Path = walked.Shown;
  target.Folder = std::move(walked.Folder);
  target.Name = walked.Name;
  struct stat status {};
  if (::fstatat(target.Folder.Get(), target.Name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT && !walked.ThroughLink) return true;  // a new file
    why = errno == ENOENT ? "it is a symbolic link to a file that does not exist" : Reason(errno);
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    why = notRegular;
    return false;
  }
  if (!WritableByMode(status)) {
    why = "it is read-only for this user (mode " + Octal(status.st_mode) + ", owner uid " +
          std::to_string(status.st_uid) + ")";
    return false;
  }
  target.Exists = true;
  target.Status = status;
  return true;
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

#include "tools/hz/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tavlin::hz {
namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

TOutputFile::~TOutputFile() {
  if (OwnsFd && Fd >= 0) ::close(Fd);
  if (!Temp.empty()) ::unlink(Temp.c_str());
}

bool TOutputFile::Open(const std::string& path, std::string& error) {
  if (path.empty()) {
    Fd = STDOUT_FILENO;
    return true;
  }
  DisplayName = path;
  // A link stays a link: the file it points at is replaced.
  std::string target = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    Fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (Fd < 0) {
      error = path + ": " + std::strerror(errno);
      return false;
    }
    OwnsFd = true;
    return true;
  }
  // A file the user may not write stays so, although the rename could replace it.
  if (exists && ::access(target.c_str(), W_OK) != 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string pattern = target + ".tavlin-hz-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  Fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (Fd < 0) {
    const int why = errno;
    // Say which folder refused, when it is the folder and not the file.
    error = path + ": " + std::strerror(why);
    if (exists && (why == EACCES || why == EROFS)) error += " (in its folder " + FolderOf(target) + ")";
    return false;
  }
  OwnsFd = true;
  Temp = name.data();
  Target = target;
  if (exists) {
    // Best effort: the new file keeps the old one's owner and permissions.
    (void)::fchown(Fd, old.st_uid, old.st_gid);
    (void)::fchmod(Fd, old.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(Fd, 0666 & ~mask);
  }
  return true;
}

bool TOutputFile::Write(std::string_view bytes, std::string& error) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(Fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      error = DisplayName + ": " + std::strerror(errno);
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool TOutputFile::Commit(std::string& error) {
  if (Target.empty()) {
    // Written directly: only a file descriptor of our own has anything left to report.
    if (OwnsFd && ::close(Fd) != 0) {
      Fd = -1;
      error = DisplayName + ": " + std::strerror(errno);
      return false;
    }
    Fd = -1;
    return true;
  }
  bool ok = ::fsync(Fd) == 0;
  int why = errno;
  if (::close(Fd) != 0 && ok) {
    ok = false;
    why = errno;
  }
  Fd = -1;
  if (ok && ::rename(Temp.c_str(), Target.c_str()) != 0) {
    ok = false;
    why = errno;
  }
  if (!ok) {
    error = DisplayName + ": " + std::strerror(why);
    return false;
  }
  Temp.clear();
  // Make the rename itself durable.
  const int folder = ::open(FolderOf(Target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)::fsync(folder);
    ::close(folder);
  }
  return true;
}

}  // namespace tavlin::hz

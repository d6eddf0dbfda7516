#include "platform/posix/private_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavlin {

namespace fs = std::filesystem;

namespace {

std::string Check(const fs::path& path, const struct stat& st) {
  if (st.st_uid != ::getuid() && st.st_uid != 0) return path.string() + " belongs to another user";
  if (st.st_mode & S_IWOTH) return path.string() + " is writable by others";
  if (st.st_mode & S_IWGRP) return path.string() + " is writable by its group";
  return {};
}

}  // namespace

std::string WhyNotPrivate(const fs::path& file) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(file, ec);
  if (ec) return file.string() + ": " + ec.message();
  struct stat st;
  // The file itself as named, a link included: a link another user may replace is no private file.
  if (::lstat(absolute.c_str(), &st) != 0) return absolute.string() + ": " + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) {
    // A link's own mode means nothing on Linux; who may replace it is its folder's matter.
    if (st.st_uid != ::getuid() && st.st_uid != 0) return absolute.string() + " belongs to another user";
    const fs::path target = fs::canonical(absolute, ec);
    if (ec) return absolute.string() + ": " + ec.message();
    return WhyNotPrivate(target);
  }
  if (!S_ISREG(st.st_mode)) return absolute.string() + " is not a regular file";
  if (std::string why = Check(absolute, st); !why.empty()) return why;
  // Every folder above it, as the system resolves them.
  const fs::path folder = fs::canonical(absolute.parent_path(), ec);
  if (ec) return absolute.parent_path().string() + ": " + ec.message();
  for (fs::path at = folder;; at = at.parent_path()) {
    if (::stat(at.c_str(), &st) != 0) return at.string() + ": " + std::strerror(errno);
    if (std::string why = Check(at, st); !why.empty()) return why;
    if (at == at.root_path()) break;
  }
  return {};
}

}  // namespace tavlin

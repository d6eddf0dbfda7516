/*
 * Settles on one folder and makes it the working directory of the whole process, so relative paths
 * resolve there afterwards. A named folder goes straight to chdir; an empty name is first resolved
 * from the environment and created.
 */
#include "platform/posix/settings_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tavlin {

namespace {

bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

// Makes every missing folder along `path`, each with mode 0700.
bool MakeFolders(const std::string& path) {
  // For "/home/u/.config/tavlin" this tries "/home", "/home/u", "/home/u/.config" and then the
  // whole path, since substr up to npos takes everything. Starting at 1 skips the leading slash,
  // whose prefix would be empty.
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    // EEXIST also covers a plain file of that name; the later chdir fails on it.
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

std::string DefaultSettingsFolder(const char* xdgConfigHome, const char* home) {
  if (IsAbsolute(xdgConfigHome)) return std::string(xdgConfigHome) + "/tavlin";
  if (IsAbsolute(home)) return std::string(home) + "/.config/tavlin";
  return {};
}

bool EnterSettingsFolder(const std::string& folder, std::string& error) {
  std::string target = folder;
  if (target.empty()) {
    target = DefaultSettingsFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (target.empty()) {
      error = "no settings folder: neither XDG_CONFIG_HOME nor HOME names an absolute folder";
      return false;
    }
    if (!MakeFolders(target)) {
      error = "cannot make the settings folder " + target + ": " + std::strerror(errno);
      return false;
    }
  }
  if (::chdir(target.c_str()) != 0) {
    error = "cannot use the settings folder " + target + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace tavlin

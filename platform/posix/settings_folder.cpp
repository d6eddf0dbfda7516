/*
 * Picks the settings folder, walks to it and makes it the process's current folder, so relative
 * names opened later fall there.
 */
#include "platform/posix/settings_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/path_walk.h"

namespace tavlin {

namespace {

// Null, which getenv gives for an unset variable, and an empty string both count as not absolute.
bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

}  // namespace

std::string DefaultSettingsFolder(const char* xdgConfigHome, const char* home) {
  if (IsAbsolute(xdgConfigHome)) return std::string(xdgConfigHome) + "/tavlin";
  if (IsAbsolute(home)) return std::string(home) + "/.config/tavlin";
  return {};
}

bool EnterSettingsFolder(const std::string& folder, std::string& error) {
  std::string target = folder;
  // Kept before target is filled in, as it decides both whether the walk is for the default folder
  // and how a failure is worded.
  const bool byDefault = target.empty();
  if (byDefault) {
    target = DefaultSettingsFolder(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    if (target.empty()) {
      error = "no settings folder: neither XDG_CONFIG_HOME nor HOME names an absolute folder";
      return false;
    }
  }
  // Walked as every file written for the user is: through no link of another user's.
  TWalkedPath walked;
  std::string why;
  if (!WalkToFolder(target, byDefault, walked, why)) {
    error = (byDefault ? "cannot make the settings folder " : "cannot use the settings folder ") + target +
            ": " + why;
    return false;
  }
  // Uses the descriptor the walk reached; chdir by name would resolve the path again and could
  // land elsewhere.
  if (::fchdir(walked.Folder.Get()) != 0) {
    error = "cannot use the settings folder " + target + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace tavlin

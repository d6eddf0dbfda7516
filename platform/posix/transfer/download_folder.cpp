/*
 * Gathers the candidates for the folder of received files, picks one and creates it.
 * DownloadFolderSources reads the environment, and asks an outside program only when neither the
 * setting nor the environment decides. ChooseDownloadFolder then works from those answers and the
 * file system alone, and MakeDownloadFolder creates what it is given.
 */
#include "platform/posix/transfer/download_folder.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "platform/posix/child_process.h"
#include "platform/posix/path_walk.h"

namespace tavlin {

namespace fs = std::filesystem;

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The first line a short-lived program writes, waited for a second at most. Read to its end, so
// that the program has ended when it is reaped rather than being stopped and waited for.
std::string FirstLineOf(const std::vector<std::string>& argv) {
  if (FindOnPath(argv[0]).empty()) return {};
  TChildProcess child;
  TChildStart start;
  start.Argv = argv;
  std::string failure, out;
  if (!child.Start(start, failure)) return {};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{child.Output(), POLLIN, 0};
    // The wait is cut into 50 ms steps so that the deadline is checked even while the program
    // writes nothing.
    if (::poll(&p, 1, 50) <= 0) continue;
    char buffer[1024];
    const ssize_t n = ::read(child.Output(), buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  // Without a newline find gives npos, and substr keeps the whole text.
  return out.substr(0, out.find('\n'));
}

bool OwnFolder(const std::string& path, const std::string& home) {
  if (path.empty() || path.front() != '/') return false;
  std::error_code error;
  // This compares the folders themselves, so a link to the home folder is caught too. With the
  // error argument a missing path gives false instead of throwing, and the stat below turns it
  // down.
  if (!home.empty() && fs::equivalent(path, home, error)) return false;
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

}  // namespace

TDownloadFolderSources DownloadFolderSources(const std::string& setting, const fs::path& settingsFolder) {
  TDownloadFolderSources sources;
  sources.Setting = setting;
  sources.SettingsFolder = settingsFolder;
  sources.Home = Environment("HOME");
  if (!setting.empty()) return sources;
  sources.XdgEnvironment = Environment("XDG_DOWNLOAD_DIR");
  // The same test as in ChooseDownloadFolder, so the program runs just when its answer could be
  // used.
  if (!OwnFolder(sources.XdgEnvironment, sources.Home))
    sources.XdgUserDir = FirstLineOf({"xdg-user-dir", "DOWNLOAD"});
  return sources;
}

fs::path ChooseDownloadFolder(const TDownloadFolderSources& sources) {
  if (!sources.Setting.empty()) {
    const fs::path setting = sources.Setting;
    return setting.is_absolute() ? setting : sources.SettingsFolder / setting;
  }
  for (const std::string& xdg : {sources.XdgEnvironment, sources.XdgUserDir})
    if (OwnFolder(xdg, sources.Home)) return xdg;
  return sources.SettingsFolder / "Downloads";
}

bool MakeDownloadFolder(const fs::path& folder, std::string& why) {
  TWalkedPath walked;
  return WalkToFolder(folder.string(), true, walked, why);
}

}  // namespace tavlin

#pragma once
// Where received files go: the folder the settings name; else the desktop's download folder
// ($XDG_DOWNLOAD_DIR, or what `xdg-user-dir DOWNLOAD` answers) when it is a folder of this user's
// own; else Downloads in the settings folder. Made, mode 0700, when missing.
#include <filesystem>
#include <string>

namespace tavlin {

struct TDownloadFolderSources {
  std::string Setting;         // the settings' download folder, empty when none is set
  std::string XdgEnvironment;  // $XDG_DOWNLOAD_DIR
  std::string XdgUserDir;      // the answer of `xdg-user-dir DOWNLOAD`
  std::string Home;            // $HOME: xdg-user-dir answers it when no download folder is set
  std::filesystem::path SettingsFolder;
};

// The sources as this process finds them; runs xdg-user-dir (a moment, once) when no setting is given.
TDownloadFolderSources DownloadFolderSources(const std::string& setting,
                                             const std::filesystem::path& settingsFolder);

// The folder to use. An XDG folder counts only when it is an absolute path to a folder (not $HOME
// itself) that this user owns; a relative setting is taken from the settings folder.
std::filesystem::path ChooseDownloadFolder(const TDownloadFolderSources& sources);

// Makes the folder and its missing parents (mode 0700), through no link of another user's. False,
// with the reason, when it cannot be had.
bool MakeDownloadFolder(const std::filesystem::path& folder, std::string& why);

}  // namespace tavlin

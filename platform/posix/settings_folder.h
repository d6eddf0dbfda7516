#pragma once
// A folder of its own for the settings file: `tavlin --settings-dir [FOLDER]` makes it the current
// folder before anything else, so the settings file is still the one in the current folder at start.
#include <string>

namespace tavlin {

// $XDG_CONFIG_HOME/tavlin, or $HOME/.config/tavlin when XDG_CONFIG_HOME is unset, empty or relative
// (the XDG base directory rules ignore a relative one). Empty when neither gives an absolute folder.
std::string DefaultSettingsFolder(const char* xdgConfigHome, const char* home);

// Changes to `folder`; an empty `folder` means the default one of the environment, made (mode 0700,
// as the XDG rules ask) with its missing parents. A folder that was named must exist. Either is
// reached through no link of another user's (path_walk.h). False, with the reason in `error`, when
// the folder cannot be used.
bool EnterSettingsFolder(const std::string& folder, std::string& error);

}  // namespace tavlin

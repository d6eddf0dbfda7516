#pragma once
// A path walked one part at a time, as the user means it: every symbolic link on the way, a folder
// link as much as the file's own, is followed only when it belongs to the user or to root (as ssh
// trusts the parts of a path to its keys), so a link that another user planted in a shared folder,
// such as a world-writable sticky one, cannot send a write elsewhere. Each folder is opened as it is
// reached, without following a link, and what is written afterwards goes through the folder held
// open: a link put in place of a folder after the walk changes nothing.
#include <sys/types.h>

#include <string>

#include "platform/posix/unique_fd.h"

namespace tavlin {

struct TWalkedPath {
  TUniqueFd Folder;          // the folder the last part lies in (open for reading where the user may)
  std::string Name;          // the last part, never a link; empty when the path ends at a folder
  std::string Shown;         // the path with its links followed, for messages
  bool ThroughLink = false;  // the path's own last part was a link, followed to Name
};

// Walks to the last part of path (relative paths from the current folder), following the trusted
// links on the way and the last part's own. False, with the reason, when a link is not trusted, a
// folder on the way is missing or is not a folder.
bool WalkToFile(const std::string& path, TWalkedPath& walked, std::string& why);

// Walks to the folder that path names, following trusted links; with makeMissing, missing folders
// are made on the way with mode 0700. False, with the reason, as WalkToFile.
bool WalkToFolder(const std::string& path, bool makeMissing, TWalkedPath& walked, std::string& why);

// True when a link of this owner is followed.
bool TrustedLinkOwner(uid_t owner);

}  // namespace tavlin

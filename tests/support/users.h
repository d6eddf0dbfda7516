#pragma once
// Another user, for the cases where a permission rule must be seen from that user's side. Only root
// can change user: elsewhere those cases skip.
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace tavlin::testing {

// A user without rights ("nobody").
uid_t NobodyUid();

// In a child: drops every supplementary group, then becomes the user and its group of the same
// number. Only async-signal-safe calls, for the step between fork and exec. False when refused.
bool BecomeUser(uid_t user);

// What work returned in the child, with a text it may set.
struct TChildAnswer {
  bool Result = false;
  std::string Text;
};

// Runs work in a child process as the user; nothing when we are not root or the child could not
// run it.
std::optional<TChildAnswer> RunAs(uid_t user, const std::function<bool(std::string& text)>& work);

// Makes the symbolic link `link` to `target` as a second user of the test's own, as someone else
// plants one in a shared folder (the link's folder must let that user write: a sticky
// world-writable one does). Root hands the link to nobody; an ordinary user makes it in a user
// namespace of its own as the first of its subordinate uids (/etc/subuid, newuidmap). Empty when
// made; otherwise why no second user can be had here.
std::string MakeLinkAsSecondUser(const std::string& target, const std::string& link);

}  // namespace tavlin::testing

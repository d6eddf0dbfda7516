/*
 * Gives tests the view of another user while the test process keeps its own ids. Identity changes
 * happen in forked children, which report back through pipes and exit codes. As root, a child can
 * drop to the wanted user directly, and a link is simply handed over by ownership. Without root, a
 * link is made inside a user namespace, where parent and child take turns over two pipes while the
 * parent installs the id maps.
 */
#include "tests/support/users.h"

#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "tests/support/processes.h"

namespace tavlin::testing {

uid_t NobodyUid() {
  const passwd* pw = ::getpwnam("nobody");
  return pw ? pw->pw_uid : 65534;
}

bool BecomeUser(uid_t user) {
  const gid_t group = static_cast<gid_t>(user);
  // The order matters: setgroups and setgid need the privileges that setuid gives up, so the user
  // changes last. A failure midway leaves the earlier changes in place.
  return ::setgroups(0, nullptr) == 0 && ::setgid(group) == 0 && ::setuid(user) == 0;
}

std::optional<TChildAnswer> RunAs(uid_t user, const std::function<bool(std::string& text)>& work) {
  if (::geteuid() != 0) return std::nullopt;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    if (!BecomeUser(user)) ::_exit(2);
    std::string text;
    const bool result = work(text);
    (void)!::write(pipeFds[1], text.data(), text.size());
    ::_exit(result ? 0 : 1);
  }
  ::close(pipeFds[1]);
  TChildAnswer answer;
  char buffer[512];
  // Reads to end of file before waiting for the child: a text larger than the pipe holds would
  // otherwise block its write while the parent waits for its exit.
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    answer.Text.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  // Exit codes 0 and 1 carry work's result; 2, a refused change of user, and death by a signal
  // give no answer.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
    return std::nullopt;
  answer.Result = WEXITSTATUS(status) == 0;
  return answer;
}

namespace {

// The first subordinate id of this user in /etc/subuid or /etc/subgid, by name or by number.
std::optional<unsigned long> FirstSubordinate(const char* file, unsigned long id, const char* name) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string who, first, count;
    if (!std::getline(fields, who, ':') || !std::getline(fields, first, ':') || !std::getline(fields, count))
      continue;
    // For a user named tester, "tester:100000:65536" gives 100000; a range with count 0 is passed
    // over.
    if ((who == name || who == std::to_string(id)) && std::stoul(count) > 0) return std::stoul(first);
  }
  return std::nullopt;
}

}  // namespace

std::string MakeLinkAsSecondUser(const std::string& target, const std::string& link) {
  if (::geteuid() == 0) {
    if (::symlink(target.c_str(), link.c_str()) != 0) return "cannot make the link";
    return ::lchown(link.c_str(), NobodyUid(), NobodyUid()) == 0 ? "" : "cannot hand the link to nobody";
  }
  const passwd* pw = ::getpwuid(::getuid());
  const fs::path newuidmap = FindProgram("newuidmap"), newgidmap = FindProgram("newgidmap");
  if (!pw || newuidmap.empty() || newgidmap.empty())
    return "a second user takes root, or newuidmap and newgidmap (package uidmap)";
  const auto subuid = FirstSubordinate("/etc/subuid", ::getuid(), pw->pw_name);
  const auto subgid = FirstSubordinate("/etc/subgid", ::getgid(), pw->pw_name);
  if (!subuid || !subgid)
    return std::string("a second user takes root, or subordinate ids for ") + pw->pw_name;
  // The child enters a user namespace, waits for its map, becomes uid 1 there (the subordinate uid
  // outside) and makes the link.
  int ready[2], mapped[2];
  if (::pipe(ready) != 0 || ::pipe(mapped) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    char byte = 0;
    const bool entered = ::unshare(CLONE_NEWUSER) == 0;
    (void)!::write(ready[1], entered ? "y" : "n", 1);
    // Blocks until the parent has written the maps, since ids 0 and 1 mean nothing in the
    // namespace before that.
    if (!entered || ::read(mapped[0], &byte, 1) != 1 || byte != 'y') ::_exit(2);
    if (::setgroups(0, nullptr) != 0 && errno != EPERM) ::_exit(3);
    // Group before user, as leaving uid 0 drops the capabilities the group change needs.
    if (::setresgid(1, 1, 1) != 0 || ::setresuid(1, 1, 1) != 0) ::_exit(4);
    ::_exit(::symlink(target.c_str(), link.c_str()) == 0 ? 0 : 5);
  }
  char byte = 0;
  const bool entered = child > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 'y';
  bool ok = false;
  if (entered) {
    const std::string pid = std::to_string(child), uid = std::to_string(::getuid()),
                      gid = std::to_string(::getgid());
    // Two ranges of one id each: with uid 1000 and subordinate 100000, inside 0 is 1000 and inside
    // 1 is 100000.
    ok = RunProgram({newuidmap.string(), pid, "0", uid, "1", "1", std::to_string(*subuid), "1"}).Code == 0 &&
         RunProgram({newgidmap.string(), pid, "0", gid, "1", "1", std::to_string(*subgid), "1"}).Code == 0;
  }
  // Answers on failure too, so that a waiting child exits and waitpid returns.
  if (child > 0) (void)!::write(mapped[1], ok ? "y" : "n", 1);
  for (int fd : {ready[0], ready[1], mapped[0], mapped[1]}) ::close(fd);
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  if (!entered) return "no user namespace can be made here";
  if (!ok) return "newuidmap or newgidmap refused the subordinate ids";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the second user could not make the link";
  struct stat st {};
  if (::lstat(link.c_str(), &st) != 0 || st.st_uid == ::getuid()) return "the link is not the second user's";
  return "";
}

}  // namespace tavlin::testing

/*
 * Runs work as another user in a forked child and brings back its text through a pipe and its
 * result as exit status 0 or 1. RunAs gives nothing for any other end, such as status 2 when
 * BecomeUser was refused.
 */
#include "tests/support/users.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavlin::testing {

uid_t NobodyUid() {
  const passwd* pw = ::getpwnam("nobody");
  return pw ? pw->pw_uid : 65534;
}

bool BecomeUser(uid_t user) {
  const gid_t group = static_cast<gid_t>(user);
  // The user changes last: without root the two group calls would be refused.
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
  // The pipe is read to its end before waitpid; a child with more text than the pipe holds would
  // otherwise block in write while we wait for it.
  TChildAnswer answer;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    answer.Text.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
    return std::nullopt;
  answer.Result = WEXITSTATUS(status) == 0;
  return answer;
}

}  // namespace tavlin::testing

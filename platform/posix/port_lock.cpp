#include "platform/posix/port_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/posix/unique_fd.h"

namespace tavlin {
namespace {

// The lock files this process holds, whichever driver took them: a lock naming this process that
// is not among them was left by an earlier process with the same PID.
struct THeldLocks {
  std::mutex Guard;
  std::set<std::string> Paths;
};

THeldLocks& HeldLocks() {
  static THeldLocks held;
  return held;
}

bool Alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// True only when the process's descriptors can be seen and none is open on the device: a PID handed
// out again to another program since the lock's owner ended without removing it (PIDs come round
// fast where pid_max is 32768). A lock a moment old is honoured all the same: its owner may be about
// to open the device.
bool NamesAnotherProgram(pid_t pid, const std::string& lockPath, const std::string& devicePath) {
  struct stat lock {
  }, device{};
  if (::stat(lockPath.c_str(), &lock) != 0 || ::stat(devicePath.c_str(), &device) != 0) return false;
  if (::time(nullptr) - lock.st_mtime < 10) return false;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* fds = ::opendir(folder.c_str());
  if (!fds) return false;
  bool holds = false;
  while (const dirent* entry = ::readdir(fds)) {
    struct stat st {};
    if (entry->d_name[0] != '.' && ::stat((folder + "/" + entry->d_name).c_str(), &st) == 0 &&
        S_ISCHR(st.st_mode) && st.st_rdev == device.st_rdev)
      holds = true;
  }
  ::closedir(fds);
  return !holds;
}

// The file's first bytes; readable false when it cannot be read, gone true when it is not there.
std::string ReadSmallFile(const std::string& path, bool& readable, bool& gone) {
  readable = gone = false;
  const TUniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.Valid()) {
    gone = errno == ENOENT || errno == ENOTDIR;
    return {};
  }
  char buf[128];
  const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
  readable = n >= 0;
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

}  // namespace

TUucpLock& TUucpLock::operator=(TUucpLock&& other) noexcept {
  if (this != &other) {
    Release();
    Paths = std::move(other.Paths);
    other.Paths.clear();
  }
  return *this;
}

std::string TUucpLock::LockName(const std::string& devicePath) {
  char* real = ::realpath(devicePath.c_str(), nullptr);
  if (!real) return {};
  std::string path(real);
  std::free(real);
  constexpr std::string_view Dev = "/dev/";
  if (path.size() <= Dev.size() || path.compare(0, Dev.size(), Dev) != 0) return {};
  std::string name = path.substr(Dev.size());
  for (char& c : name)
    if (c == '/') c = '_';
  return "LCK.." + name;
}

std::vector<std::string> TUucpLock::LockNames(const std::string& devicePath) {
  const std::string name = LockName(devicePath);
  if (name.empty()) return {};
  std::vector<std::string> names{name};
  // "LCK..pts_5": the part after the last "_" that stood for a "/" is cu's name. The realpath is
  // taken again rather than the name split, as a device's own name may hold a "_".
  char* real = ::realpath(devicePath.c_str(), nullptr);
  if (!real) return names;
  const std::string path(real);
  std::free(real);
  const std::string base = path.substr(path.rfind('/') + 1);
  if (path.rfind('/') > std::string_view("/dev").size() && !base.empty()) names.push_back("LCK.." + base);
  return names;
}

pid_t TUucpLock::ParseLockPid(std::string_view contents) {
  if (contents.size() == 4) {
    // The binary form of old programs: the PID's four bytes as the machine stores an int. Four
    // bytes of text are told apart by the number they make, above any PID Linux hands out.
    constexpr int32_t PidLimit = 1 << 22;
    int32_t binary = 0;
    std::memcpy(&binary, contents.data(), 4);
    const bool text = std::all_of(contents.begin(), contents.end(),
                                  [](char c) { return c == ' ' || c == '\n' || (c >= '0' && c <= '9'); });
    if (!text) return binary > 0 && binary <= PidLimit ? binary : 0;
  }
  while (!contents.empty() && contents.front() == ' ') contents.remove_prefix(1);
  long pid = 0;
  const auto [end, ec] = std::from_chars(contents.data(), contents.data() + contents.size(), pid);
  if (ec != std::errc() || end == contents.data() || pid <= 0 || pid > INT_MAX) return 0;
  return static_cast<pid_t>(pid);
}

// Whether the lock file at path stands: true (holder set) when it is honoured, false when there is
// none or it was stale and is removed now.
bool TUucpLock::Honoured(const std::string& path, const std::string& devicePath, pid_t& holder) const {
  bool readable = false, gone = false;
  const pid_t owner = ParseLockPid(ReadSmallFile(path, readable, gone));
  if (gone) return false;
  bool ours = false;
  {
    std::lock_guard lock(HeldLocks().Guard);
    ours = HeldLocks().Paths.count(path) != 0;
  }
  const bool leftover = owner == ::getpid() ? !ours : NamesAnotherProgram(owner, path, devicePath);
  if (!readable || owner == 0 || (Alive(owner) && !leftover)) {
    // A lock naming nobody we can check is honoured, as the other programs honour it.
    holder = owner;
    return true;
  }
  // Stale. Where it cannot be removed (another user's, in a sticky folder) it stands.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    holder = 0;
    return true;
  }
  return false;
}

TUucpLock::TResult TUucpLock::Take(const std::string& lockDir, const std::string& devicePath, pid_t& holder,
                                   std::string* standing) {
  holder = 0;
  Release();
  const std::vector<std::string> names = LockNames(devicePath);
  if (lockDir.empty() || names.empty()) return TResult::NotTaken;
  auto inUse = [&](const std::string& path) {
    if (standing) *standing = path;
    Release();
    return TResult::InUse;
  };
  // Another program's lock counts even where this one may not write a lock of its own.
  for (const std::string& name : names)
    if (Honoured(lockDir + "/" + name, devicePath, holder)) return inUse(lockDir + "/" + name);

  // Written whole under a name of our own, then linked into place: nobody ever reads half a lock,
  // and of two programs linking at once only one succeeds.
  const pid_t self = ::getpid();
  const std::string temp = lockDir + "/LTMP." + std::to_string(self);
  ::unlink(temp.c_str());
  bool written = false;
  {
    const TUniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd.Valid()) return TResult::NotTaken;
    char text[16];
    const int length = std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(self));
    written = ::write(fd.Get(), text, static_cast<std::size_t>(length)) == length;
    // The lock is readable by all whatever the umask, as the other programs expect.
    (void)::fchmod(fd.Get(), 0644);
  }  // closed before it is linked into place
  if (!written) {
    ::unlink(temp.c_str());
    return TResult::NotTaken;
  }

  for (const std::string& name : names) {
    const std::string path = lockDir + "/" + name;
    bool taken = false, refused = false;
    for (int attempt = 0; attempt < 3 && !taken && !refused; ++attempt) {
      if (::link(temp.c_str(), path.c_str()) == 0) {
        taken = true;
      } else if (errno != EEXIST) {
        refused = true;  // no lock of this name can be written here
      } else if (Honoured(path, devicePath, holder)) {
        // Another program was quicker.
        ::unlink(temp.c_str());
        return inUse(path);
      }
      // else a lock that went stale meanwhile, removed now: again.
    }
    if (!taken) {
      if (refused) continue;
      ::unlink(temp.c_str());
      return inUse(path);
    }
    Paths.push_back(path);
    std::lock_guard lock(HeldLocks().Guard);
    HeldLocks().Paths.insert(path);
  }
  ::unlink(temp.c_str());
  return Paths.empty() ? TResult::NotTaken : TResult::Taken;
}

void TUucpLock::Release() {
  for (const std::string& path : Paths) {
    bool readable = false, gone = false;
    if (ParseLockPid(ReadSmallFile(path, readable, gone)) == ::getpid()) ::unlink(path.c_str());
    std::lock_guard lock(HeldLocks().Guard);
    HeldLocks().Paths.erase(path);
  }
  Paths.clear();
}

pid_t FlockHolder(std::string_view procLocks, dev_t fileSystem, ino_t inode) {
  // "1: FLOCK  ADVISORY  WRITE 1234 00:05:87 0 EOF"; waiters are listed with "->" and hold nothing.
  std::istringstream lines{std::string(procLocks)};
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, file;
    if (!(fields >> number >> kind >> mode >> access >> pid >> file) || kind != "FLOCK") continue;
    unsigned major = 0, minor = 0;
    unsigned long long node = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &node) != 3) continue;
    if (major == ::major(fileSystem) && minor == ::minor(fileSystem) && node == inode)
      return std::atoi(pid.c_str());
  }
  return 0;
}

}  // namespace tavlin

#pragma once
// Who else holds a serial device. Programs that share serial lines (minicom, picocom, cu) take a
// UUCP lock file, LCK..NAME in the lock folder (/run/lock), NAME the device's path below /dev with
// each "/" as "_" (LCK..ttyUSB0, LCK..pts_5), holding the owner's PID as ten characters of ASCII
// decimal, right-aligned, and a newline. Taylor UUCP's cu names it by the device's base name alone
// (LCK..5 for /dev/pts/5), so a device in a folder below /dev has both names, and both are honoured
// and taken. Others take a flock on the device, which /proc/locks tells.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

inline constexpr const char* SystemLockDir = "/run/lock";

class TUucpLock {
 public:
  enum class TResult {
    Taken,     // the lock is ours until Release
    InUse,     // a living process holds it (holder: its PID; 0 when the file tells none)
    NotTaken,  // no lock for this device (not below /dev, the folder missing or not writable);
               // a lock another program holds there is honoured all the same
  };

  TUucpLock() = default;
  ~TUucpLock() { Release(); }
  TUucpLock(TUucpLock&& other) noexcept : Paths(std::move(other.Paths)) { other.Paths.clear(); }
  TUucpLock& operator=(TUucpLock&& other) noexcept;
  TUucpLock(const TUucpLock&) = delete;
  TUucpLock& operator=(const TUucpLock&) = delete;

  // "LCK..ttyUSB0" for /dev/ttyUSB0 (symbolic links followed first); "" for a device not below /dev.
  static std::string LockName(const std::string& devicePath);
  // LockName, then for a device in a folder below /dev the name cu gives it ("LCK..5" for
  // /dev/pts/5); none for a device not below /dev.
  static std::vector<std::string> LockNames(const std::string& devicePath);
  // The PID a lock file's contents name (ASCII, or the four binary bytes of old programs); 0 if none.
  static pid_t ParseLockPid(std::string_view contents);

  // A lock whose process is gone is stale and removed; so is one naming this process that it does
  // not hold, or a process that plainly holds no descriptor on the device (leftovers of an earlier
  // process with the same PID). InUse when any of the device's names is held; standing is then that
  // lock file.
  TResult Take(const std::string& lockDir, const std::string& devicePath, pid_t& holder,
               std::string* standing = nullptr);
  // Removes the lock files that are ours and still name us.
  void Release();
  bool Held() const { return !Paths.empty(); }
  const std::vector<std::string>& Files() const { return Paths; }

 private:
  bool Honoured(const std::string& path, const std::string& devicePath, pid_t& holder) const;

  std::vector<std::string> Paths;
};

// The PID of the process whose flock holds the file (device) with this file system device and
// inode, as /proc/locks lists it; 0 when none is listed.
pid_t FlockHolder(std::string_view procLocks, dev_t fileSystem, ino_t inode);

}  // namespace tavlin

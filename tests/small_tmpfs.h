#pragma once
// A small tmpfs of the test's own, to see what a full disk does to a save. Mounting needs root (or
// CAP_SYS_ADMIN); without it Ok() is false and the test skips.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tavlin::testing {

class TSmallTmpfs {
 public:
  explicit TSmallTmpfs(std::size_t bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavlin-tmpfs-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return;
    Dir = pattern;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    Mounted = ::mount("tavlin-test", Dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~TSmallTmpfs() {
    if (Mounted) ::umount2(Dir.c_str(), MNT_DETACH);
    if (!Dir.empty()) ::rmdir(Dir.c_str());
  }
  TSmallTmpfs(const TSmallTmpfs&) = delete;
  TSmallTmpfs& operator=(const TSmallTmpfs&) = delete;

  bool Ok() const { return Mounted; }
  const std::filesystem::path& Path() const { return Dir; }
  std::string File(const std::string& name) const { return (Dir / name).string(); }

  // Takes all the room that is left with one file; writes fail with ENOSPC afterwards.
  void Fill() {
    const int fd = ::open(File("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    const std::string block(4096, 'f');
    for (std::size_t size = block.size(); size > 0; size /= 2)
      while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
      }
    ::close(fd);
  }
  void Unfill() { ::unlink(File("filler").c_str()); }

 private:
  std::filesystem::path Dir;
  bool Mounted = false;
};

}  // namespace tavlin::testing

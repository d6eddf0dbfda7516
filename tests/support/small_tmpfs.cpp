/*
 * Mounts a tmpfs of limited size on a fresh temporary folder, and unmounts and removes both at the
 * end.
 */
#include "tests/support/small_tmpfs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdlib>

namespace tavlin::testing {

TSmallTmpfs::TSmallTmpfs(std::size_t bytes) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tavlin-tmpfs-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return;
  Dir = pattern;
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
  Mounted = ::mount("tavlin-test", Dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

TSmallTmpfs::~TSmallTmpfs() {
  // Detaching works even while a file there is still open; the folder can be removed only once
  // nothing is mounted on it.
  if (Mounted) ::umount2(Dir.c_str(), MNT_DETACH);
  if (!Dir.empty()) ::rmdir(Dir.c_str());
}

void TSmallTmpfs::Fill() {
  const int fd = ::open(File("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const std::string block(4096, 'f');
  // Each size is written until it no longer fits, then halved: 4096, 2048, down to 1.
  for (std::size_t size = block.size(); size > 0; size /= 2)
    while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  ::close(fd);
}

void TSmallTmpfs::Unfill() { ::unlink(File("filler").c_str()); }

}  // namespace tavlin::testing

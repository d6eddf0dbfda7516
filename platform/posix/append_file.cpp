// Capture files over POSIX: found as every file the user writes is (file_replace.h), opened without
// waiting and kept only when regular (regular_file.h), written with O_APPEND through the
// replaceable file calls.
#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/file_calls.h"
#include "platform/posix/file_replace.h"
#include "platform/posix/regular_file.h"
#include "platform/posix/unique_fd.h"

namespace tavlin {
namespace {

class TPosixAppendFile final : public IAppendFile {
 public:
  explicit TPosixAppendFile(TUniqueFd fd) : Fd(std::move(fd)) {}
  ~TPosixAppendFile() override {
    const int fd = Fd.Release();
    if (fd >= 0) FileCalls().Close(fd);
  }

  bool Append(std::string_view bytes, std::string& why) override {
    while (!bytes.empty()) {
      const ssize_t n = FileCalls().Write(Fd.Get(), bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        why = n < 0 ? std::strerror(errno) : "nothing could be written";
        return false;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

 private:
  TUniqueFd Fd;
};

}  // namespace

std::unique_ptr<IAppendFile> OpenAppendFile(const std::string& path, std::string& why) {
  TWriteTarget target;
  if (!FindWriteTarget(path, target, why)) return nullptr;
  // In the folder the walk holds open, with O_NOFOLLOW because the target's links are already
  // followed; a FIFO put in its place meanwhile cannot hang the open.
  struct stat status {};
  bool notRegular = false;
  TUniqueFd fd = OpenRegularFileAt(target.Folder.Get(), target.Name, status, notRegular,
                                   O_WRONLY | O_APPEND | O_CREAT | O_NOCTTY | O_NOFOLLOW);
  if (!fd.Valid()) {
    why = notRegular ? "it is not a regular file" : std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<TPosixAppendFile>(std::move(fd));
}

}  // namespace tavlin

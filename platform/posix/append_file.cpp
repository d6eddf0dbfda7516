// Capture files over POSIX: found as every file the user writes is (file_replace.h), opened without
// waiting, kept only when regular, written with O_APPEND through the replaceable file calls.
#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/file_calls.h"
#include "platform/posix/file_replace.h"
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
  // O_NONBLOCK so that a FIFO put in its place meanwhile cannot hang the open; O_NOFOLLOW because
  // the target's links are already followed.
  TUniqueFd fd(
      FileCalls().Open(target.Path.c_str(),
                       O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0666));
  if (!fd.Valid()) {
    why = std::strerror(errno);
    return nullptr;
  }
  struct stat status {};
  if (::fstat(fd.Get(), &status) != 0) {
    why = std::strerror(errno);
    return nullptr;
  }
  if (!S_ISREG(status.st_mode)) {
    why = "it is not a regular file";
    return nullptr;
  }
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK);
  return std::make_unique<TPosixAppendFile>(std::move(fd));
}

}  // namespace tavlin

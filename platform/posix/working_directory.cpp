#include "platform/working_directory.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tavlin {

std::string CurrentDirectory() {
  // No fixed limit: grow the buffer until the path fits.
  std::vector<char> buffer(256);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size())) return std::string(buffer.data());
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace tavlin

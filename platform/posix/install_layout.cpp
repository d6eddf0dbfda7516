/*
 * Locates the data folder from the running program's own path: the installed place relative to it
 * if that is a folder, otherwise the program's folder. If the program's path cannot be read, the
 * result is empty.
 */
#include "platform/install_layout.h"

#include <system_error>

// The install rules give the data folder's place relative to the programs' folder.
#ifndef TAVLIN_DATA_FROM_BIN
#define TAVLIN_DATA_FROM_BIN "../share/tavlin"
#endif

namespace tavlin {

namespace fs = std::filesystem;

fs::path ProgramDirectory() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : program.parent_path();
}

fs::path DataDirectoryFor(const fs::path& programDirectory, const fs::path& dataFromProgram) {
  if (programDirectory.empty()) return {};
  // Normalized as text: /usr/bin with ../share/tavlin gives /usr/share/tavlin.
  const fs::path installed = (programDirectory / dataFromProgram).lexically_normal();
  std::error_code error;
  return fs::is_directory(installed, error) ? installed : programDirectory;
}

fs::path DataDirectory() { return DataDirectoryFor(ProgramDirectory(), TAVLIN_DATA_FROM_BIN); }

}  // namespace tavlin

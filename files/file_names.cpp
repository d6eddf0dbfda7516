#include "files/file_names.h"

#include <filesystem>

namespace tavlin {

std::string ExtensionOf(std::string_view path) {
  return std::filesystem::path(path).filename().extension().string();
}

std::string WithDefaultExtension(const std::string& path, std::string_view extension) {
  if (extension.empty() || path.empty() || !ExtensionOf(path).empty()) return path;
  // Also when a file of the bare name exists: that one is not the file asked for.
  return path + std::string(extension);
}

}  // namespace tavlin

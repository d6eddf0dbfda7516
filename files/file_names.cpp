#include "files/file_names.h"

#include <filesystem>
#include <system_error>

namespace tavlin {

std::string ExtensionOf(std::string_view path) {
  return std::filesystem::path(path).filename().extension().string();
}

std::string WithDefaultExtension(const std::string& path, std::string_view extension) {
  if (extension.empty() || path.empty() || !ExtensionOf(path).empty()) return path;
  // A file chosen from the list, such as README, is meant as it is.
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return path;
  return path + std::string(extension);
}

}  // namespace tavlin

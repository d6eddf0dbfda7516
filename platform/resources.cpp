#include "platform/resources.h"

#include <cctype>

namespace tavlin {

std::string ResourcePath(std::string_view folder, std::string_view name, std::string_view extension) {
  std::string path(folder);
  path += '/';
  for (const char c : name) path += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  path += '.';
  path += extension;
  return path;
}

std::string_view LoadIcon(std::string_view name) { return EmbeddedResource(ResourcePath("icons", name, "xpm")); }

}  // namespace tavlin

/*
 * Turns a resource name into its embedded path, lowering only the name, so folder and extension
 * must come in the stored case: ICON_1 gives icons/icon_1.xpm.
 */
#include "platform/resources.h"

#include "core/ascii.h"

namespace tavlin {

std::string ResourcePath(std::string_view folder, std::string_view name, std::string_view extension) {
  std::string path(folder);
  path += '/';
  for (const char c : name) path += AsciiLower(c);
  path += '.';
  path += extension;
  return path;
}

std::string_view LoadIcon(std::string_view name) {
  return EmbeddedResource(ResourcePath("icons", name, "xpm"));
}

}  // namespace tavlin

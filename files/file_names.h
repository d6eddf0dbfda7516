#pragma once
// Names as the file dialog hands them over: used exactly as typed or chosen, with one addition.
#include <string>
#include <string_view>

namespace tavlin {

// ".txt" for "/a/b.txt", "" for "/a/b", "/a.d/b" or "/a/.profile".
std::string ExtensionOf(std::string_view path);

// A name without an extension always gets the given one (".txt"), also when a file of the bare name
// exists; a name that has an extension is left as it is.
std::string WithDefaultExtension(const std::string& path, std::string_view extension);

}  // namespace tavlin

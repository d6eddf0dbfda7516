#pragma once
// Whether a file can have been written by nobody but this user, as ssh asks of its config before it
// runs what the file names: the file, and every folder above it, owned by the user or by root and
// writable by neither group nor others. A setting that runs a program or opens a connection is taken
// only from such a file.
#include <filesystem>
#include <string>

namespace tavlin {

// Empty when the file is the user's alone; otherwise why not ("/tmp is writable by others").
std::string WhyNotPrivate(const std::filesystem::path& file);

}  // namespace tavlin

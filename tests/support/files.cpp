/*
 * A temporary folder whose removal copes with what tests do to permissions, and helpers that read,
 * write or generate whole files as strings in memory.
 */
#include "tests/support/files.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "tests/support/processes.h"

namespace tavlin::testing {

TTempDir::TTempDir(std::string_view tag) {
  std::string pattern = (fs::temp_directory_path() / ("tavlin-" + std::string(tag) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  Dir = pattern;
}

TTempDir::~TTempDir() {
  if (Kept) return;
  std::error_code ec;
  // With an error code nothing is thrown out of the destructor; a failure leads to the repairs
  // below.
  fs::remove_all(Dir, ec);
  if (!ec) return;
  // A test made something inside immutable (chattr +i stops even root) or took write bits away.
  if (::geteuid() == 0) RunProgram({"chattr", "-R", "-f", "-i", Dir.string()}, {}, 5s);
  std::error_code walk, ignored;
  fs::permissions(Dir, fs::perms::owner_all, fs::perm_options::add, ignored);
  // A folder gets its bits back before the walk steps into it, which happens at the increment.
  // Links are left out because permissions would follow them to a target that may be outside.
  for (auto it = fs::recursive_directory_iterator(Dir, fs::directory_options::skip_permission_denied, walk);
       !walk && it != fs::recursive_directory_iterator(); it.increment(walk))
    if (!it->is_symlink(ignored) && it->is_directory(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(Dir, ec);
}

fs::path TTempDir::Sub(std::string_view name) const {
  fs::path sub = Dir / name;
  fs::create_directories(sub);
  return sub;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Bytes may still be buffered until this flush, so a full disk may show only here.
  return static_cast<bool>(out.flush());
}

// The standard fixes the sequence of mt19937, so a seed gives the same bytes on each run.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(n, '\0');
  for (auto& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

}  // namespace tavlin::testing

#pragma once
// Temporary folders and whole files for the tests.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tavlin::testing {

namespace fs = std::filesystem;

// A fresh folder of the test's own (mode 0700, under the system's temporary folder), removed with
// everything in it at the end: read-only folders and immutable flags that a test left are undone
// first. Tests run side by side, each in folders of its own.
class TTempDir {
 public:
  explicit TTempDir(std::string_view tag = "test");
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const fs::path& Path() const { return Dir; }
  fs::path operator/(std::string_view name) const { return Dir / name; }
  std::string File(std::string_view name) const { return (Dir / name).string(); }
  // A folder inside, made now.
  fs::path Sub(std::string_view name) const;
  // Left in place at the end, for a look at what a failed test made.
  void Keep() { Kept = true; }

 private:
  fs::path Dir;
  bool Kept = false;
};

// The file's bytes; empty when it cannot be read.
std::string ReadFile(const fs::path& path);
// Replaces the file's bytes; false when they could not all be written.
bool WriteFile(const fs::path& path, std::string_view bytes);
// n bytes of a fixed pseudo-random sequence.
std::string RandomBytes(std::size_t n, unsigned seed);

}  // namespace tavlin::testing

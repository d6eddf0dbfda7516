/*
 * Gives a test a fresh folder and the means to put exact bytes into a file and get them back.
 */
#pragma once
// A folder of its own for each test, removed afterwards, so tests can run side by side.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tavlin::testing {

class TTempDir {
 public:
  TTempDir() {
    // mkdtemp replaces the six X's in this string with characters that make the name unique, so
    // the string must be writable and is read again afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "tavlin-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    Path = pattern;
  }
  ~TTempDir() {
    std::error_code ec;
    // Rights come back first, because a folder a test made read-only could not be emptied. The
    // error_code forms keep a failure from throwing out of the destructor.
    std::filesystem::permissions(Path, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(Path, ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  std::string File(const std::string& name) const { return (Path / name).string(); }

  std::filesystem::path Path;
};

// Binary mode keeps line ends as given. The stream closes on return, so the bytes are there for
// the next reader.
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace tavlin::testing

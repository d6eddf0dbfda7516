#pragma once
// What the screen-file tests share: a private directory, whole-file reads and writes, and a
// message box that records what it was asked to show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace tavlin {

struct TShownBox {
  std::string Text, Caption;
  unsigned Flags;
};

class TRecordingBox : public IMessageBox {
 public:
  int MessageBox(std::string_view text, std::string_view caption, unsigned flags) override {
    Shown.push_back({std::string(text), std::string(caption), flags});
    return IDOK;
  }
  std::vector<TShownBox> Shown;
};

// A directory of the test's own, removed afterwards; tests run in parallel.
class TTempDir {
 public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavlin-files-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    Path = pattern;
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::string operator/(const std::string& name) const { return (Path / name).string(); }
  std::filesystem::path Path;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tavlin

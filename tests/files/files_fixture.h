#pragma once
// What the screen-file tests share: a private directory, whole-file reads and writes, and a
// message box that records what it was asked to show.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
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

// A Unix socket bound to a path, as a server leaves one in a folder.
class TListeningSocket {
 public:
  explicit TListeningSocket(const std::string& path) : Fd(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long");
    std::strcpy(address.sun_path, path.c_str());
    if (::bind(Fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot bind " + path);
  }
  ~TListeningSocket() { ::close(Fd); }

 private:
  int Fd;
};

// Runs work; if it has not returned after a while, it is taken to be blocked on the FIFO, which then
// gets a writer and a reader so that the test fails instead of hanging.
template <typename Work>
auto WithoutHangingOn(const std::string& fifo, Work work) {
  auto result = std::async(std::launch::async, work);
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "blocked on the FIFO " << fifo;
    const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    result.wait();
    ::close(writer);
  }
  return result.get();
}

}  // namespace tavlin

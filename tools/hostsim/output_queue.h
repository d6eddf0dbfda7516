#pragma once
// What the host and the modem have to send, in order: texts, a file's bytes read as they go, and
// runs of random bytes made as they go, so a flood of any size costs little memory.
#include <cstdint>
#include <deque>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <string_view>

namespace tavlin::hostsim {

class TOutputQueue {
 public:
  explicit TOutputQueue(uint32_t seed) : Random(seed) {}

  void Text(std::string_view bytes);
  bool File(const std::string& path);  // false when it cannot be read
  void RandomBytes(uint64_t count);
  void Clear();

  bool Empty();
  // The bytes to write next (at least one unless Empty); Consume(n) once n of them are written.
  std::string_view Front();
  void Consume(std::size_t n);

 private:
  struct TSource {
    std::string Text;
    std::unique_ptr<std::ifstream> File;
    uint64_t Random = 0;
  };
  void Fill();

  std::deque<TSource> Sources;
  std::string Ready;
  std::size_t ReadyStart = 0;
  std::mt19937 Random;
};

}  // namespace tavlin::hostsim

/*
 * Keeps sources in order and turns them into bytes only when someone asks: Empty and Front call
 * Fill, which tops up Ready from the first source, and Consume moves ReadyStart past what was
 * written. A view from Front holds only until the next call to Empty, Front, Consume or Clear, as
 * each may change Ready.
 */
#include "tools/hostsim/output_queue.h"

namespace tavlin::hostsim {

namespace {
constexpr std::size_t Chunk = 64 * 1024;
}

void TOutputQueue::Text(std::string_view bytes) {
  if (bytes.empty()) return;
  // Joins a text to the one before it, so that echoing single characters doesn't add a source for
  // each.
  if (!Sources.empty() && !Sources.back().File && Sources.back().Random == 0)
    Sources.back().Text += bytes;
  else
    Sources.push_back(TSource{std::string(bytes), nullptr, 0});
}

bool TOutputQueue::File(const std::string& path) {
  auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
  if (!*in) return false;
  Sources.push_back(TSource{{}, std::move(in), 0});
  return true;
}

void TOutputQueue::RandomBytes(uint64_t count) {
  if (count) Sources.push_back(TSource{{}, nullptr, count});
}

void TOutputQueue::Clear() {
  Sources.clear();
  Ready.clear();
  ReadyStart = 0;
}

void TOutputQueue::Fill() {
  // Drop what was written, now and then, so the buffer stays small however long the output runs.
  if (ReadyStart >= Chunk || (ReadyStart > 0 && ReadyStart == Ready.size())) {
    Ready.erase(0, ReadyStart);
    ReadyStart = 0;
  }
  while (Ready.size() - ReadyStart < Chunk && !Sources.empty()) {
    TSource& s = Sources.front();
    if (s.File) {
      char buf[Chunk];
      s.File->read(buf, sizeof buf);
      Ready.append(buf, static_cast<std::size_t>(s.File->gcount()));
      // A read that hits the end of the file fails the stream. A file of exactly 65536 bytes
      // therefore needs a second, empty read before it is dropped.
      if (!*s.File) Sources.pop_front();
    } else if (s.Random) {
      // A run of 100000 bytes is made as 65536 and then 34464.
      std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(s.Random, Chunk));
      for (std::size_t i = 0; i < n; ++i) Ready += static_cast<char>(Random() & 0xFF);
      s.Random -= n;
      if (s.Random == 0) Sources.pop_front();
    } else {
      Ready += s.Text;
      Sources.pop_front();
    }
  }
}

bool TOutputQueue::Empty() {
  Fill();
  return ReadyStart == Ready.size();
}

std::string_view TOutputQueue::Front() {
  Fill();
  return std::string_view(Ready).substr(ReadyStart);
}

void TOutputQueue::Consume(std::size_t n) {
  ReadyStart = std::min(Ready.size(), ReadyStart + n);
  if (ReadyStart == Ready.size()) {
    Ready.clear();
    ReadyStart = 0;
  }
}

}  // namespace tavlin::hostsim

#include "core/history_lines.h"

#include <new>

#include "core/screen_lines.h"

namespace tavlin {

void THistoryLines::Keep(const TScreenLine& line) {
  if (Capacity_ == 0) return;
  try {
    if (Blocks.empty() || Blocks.back().TextEnds.size() == BlockLines) {
      Blocks.emplace_back();
      TBlock& fresh = Blocks.back();
      fresh.TextEnds.reserve(BlockLines);
      fresh.SpanEnds.reserve(BlockLines);
    }
    TBlock& block = Blocks.back();
    const int length = line.Length();
    const auto* text = reinterpret_cast<const char*>(line.Text.data());
    // Everything that may throw comes before the first change, so a failure leaves the block whole.
    std::size_t spans = 0;
    for (const TInverseSpan* s = line.Spans.get(); s; s = s->Next.get()) ++spans;
    block.Bytes.reserve(block.Bytes.size() + static_cast<std::size_t>(length));
    block.Spans.reserve(block.Spans.size() + spans);
    block.Bytes.insert(block.Bytes.end(), text, text + length);
    for (const TInverseSpan* s = line.Spans.get(); s; s = s->Next.get())
      block.Spans.push_back(THistorySpan{s->StartCol, s->EndCol});
    block.TextEnds.push_back(static_cast<uint32_t>(block.Bytes.size()));
    block.SpanEnds.push_back(static_cast<uint32_t>(block.Spans.size()));
  } catch (const std::bad_alloc&) {
    return;
  }
  ++Kept_;
  if (Count_ < Capacity_) {
    ++Count_;
    return;
  }
  // Full: the oldest line goes, and with it its block once the block's last line has gone.
  if (++Skip == BlockLines) {
    Blocks.pop_front();
    Skip = 0;
  }
}

void THistoryLines::Clear() {
  Blocks.clear();
  Count_ = 0;
  Skip = 0;
  Kept_ = 0;
}

const THistoryLines::TBlock& THistoryLines::BlockOf(std::size_t index, std::size_t& line) const {
  const std::size_t at = index + Skip;
  line = at % BlockLines;
  return Blocks[at / BlockLines];
}

std::string_view THistoryLines::Text(std::size_t index) const {
  std::size_t line;
  const TBlock& block = BlockOf(index, line);
  const uint32_t begin = line ? block.TextEnds[line - 1] : 0;
  return std::string_view(block.Bytes.data() + begin, block.TextEnds[line] - begin);
}

std::span<const THistorySpan> THistoryLines::Spans(std::size_t index) const {
  std::size_t line;
  const TBlock& block = BlockOf(index, line);
  const uint32_t begin = line ? block.SpanEnds[line - 1] : 0;
  return std::span<const THistorySpan>(block.Spans.data() + begin, block.SpanEnds[line] - begin);
}

}  // namespace tavlin

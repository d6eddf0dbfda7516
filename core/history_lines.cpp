#include "core/history_lines.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/screen_lines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavlin {
namespace {

// The length of a screen line's text, as TScreenLine::Length gives it, inline: a call to memchr for
// every line that scrolls off cost more than keeping the line.
int TextLength(const TScreenLine& line) {
  const Byte* text = line.Text.data();
#if defined(__SSE2__)
  // The five 16-byte pieces of the 80 columns compared at once, without a branch a piece: line
  // lengths vary, and a mispredicted exit from a loop cost more than the compares.
  const __m128i zero = _mm_setzero_si128();
  auto nuls = [&](int at) {
    return static_cast<uint64_t>(static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)), zero))));
  };
  const uint64_t first64 = nuls(0) | nuls(16) << 16 | nuls(32) << 32 | nuls(48) << 48;
  if (first64) return __builtin_ctzll(first64);
  const uint64_t last16 = nuls(64) | uint64_t{1} << 16;  // no NUL in the 80: the length is 80
  return 64 + __builtin_ctzll(last16);
#else
  return line.Length();
#endif
}

}  // namespace

void THistoryLines::StartBlock() {
  std::unique_ptr<TBlock> block = std::move(Spare);
  if (!block) {
    block = std::make_unique<TBlock>();
    block->Bytes = std::make_unique<char[]>(FullBlockBytes);
    block->Capacity = FullBlockBytes;
  }
  block->Used = 0;
  block->Lines = 0;
  block->Spans.clear();
  Blocks.push_back(std::move(block));
}

void THistoryLines::FinishBlock(TBlock& block) {
  // Short lines: the block keeps only the room they take. Full ones use it all already.
  if (block.Used >= FullBlockBytes / 2) return;
  auto bytes = std::unique_ptr<char[]>(new (std::nothrow) char[std::max<uint32_t>(block.Used, 1)]);
  if (!bytes) return;
  std::memcpy(bytes.get(), block.Bytes.get(), block.Used);
  block.Bytes = std::move(bytes);
  block.Capacity = block.Used;
  block.Spans.shrink_to_fit();
}

void THistoryLines::Keep(const TScreenLine& line) {
  static_assert(FullBlockBytes == BlockLines * ScreenCols);
  if (Capacity_ == 0) return;
  try {
    if (Blocks.empty() || Blocks.back()->Lines == BlockLines) {
      if (!Blocks.empty()) FinishBlock(*Blocks.back());
      StartBlock();
    }
    TBlock& block = *Blocks.back();
    if (line.Spans) {
      const std::size_t before = block.Spans.size();
      try {
        for (const TInverseSpan* s = line.Spans.get(); s; s = s->Next.get())
          block.Spans.push_back(THistorySpan{s->StartCol, s->EndCol});
      } catch (const std::bad_alloc&) {
        block.Spans.resize(before);
        throw;
      }
    }
    // The whole 80 columns in one move (a block has room for its lines at full length), counted at
    // the text's length.
    std::memcpy(block.Bytes.get() + block.Used, line.Text.data(), ScreenCols);
    block.Used += static_cast<uint32_t>(TextLength(line));
    block.TextEnds[block.Lines] = block.Used;
    block.SpanEnds[block.Lines] = static_cast<uint32_t>(block.Spans.size());
    ++block.Lines;
  } catch (const std::bad_alloc&) {
    return;  // the line is not kept; the screen goes on
  }
  ++Kept_;
  if (Count_ < Capacity_) {
    ++Count_;
    return;
  }
  // Full: the oldest line goes, and with it its block once the block's last line has gone. A full
  // sized block is kept to be filled again, so a steady scroll allocates nothing.
  if (++Skip == BlockLines) {
    if (Blocks.front()->Capacity == FullBlockBytes) Spare = std::move(Blocks.front());
    Blocks.pop_front();
    Skip = 0;
  }
}

void THistoryLines::Clear() {
  Blocks.clear();
  Spare.reset();
  Count_ = 0;
  Skip = 0;
  Kept_ = 0;
}

const THistoryLines::TBlock& THistoryLines::BlockOf(std::size_t index, std::size_t& line) const {
  const std::size_t at = index + Skip;
  line = at % BlockLines;
  return *Blocks[at / BlockLines];
}

std::string_view THistoryLines::Text(std::size_t index) const {
  std::size_t line;
  const TBlock& block = BlockOf(index, line);
  const uint32_t begin = line ? block.TextEnds[line - 1] : 0;
  return std::string_view(block.Bytes.get() + begin, block.TextEnds[line] - begin);
}

std::span<const THistorySpan> THistoryLines::Spans(std::size_t index) const {
  std::size_t line;
  const TBlock& block = BlockOf(index, line);
  const uint32_t begin = line ? block.SpanEnds[line - 1] : 0;
  return std::span<const THistorySpan>(block.Spans.data() + begin, block.SpanEnds[line] - begin);
}

}  // namespace tavlin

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

// Copies the 80 columns of a screen line's text to to and returns the text's length, as
// TScreenLine::Length gives it: with SSE2 the same five loads serve the copy and the search for the
// terminator, with no branch a piece (line lengths vary, and a mispredicted exit from a loop cost
// more than the compares). A call to memchr and one to memcpy for every line that scrolled off cost
// as much again as the rest of keeping it.
int CopyText(const TScreenLine& line, char* to) {
  const Byte* text = line.Text().data();
#if defined(__SSE2__)
  const auto* from = reinterpret_cast<const __m128i*>(text);
  auto* into = reinterpret_cast<__m128i*>(to);
  const __m128i v0 = _mm_loadu_si128(from), v1 = _mm_loadu_si128(from + 1), v2 = _mm_loadu_si128(from + 2),
                v3 = _mm_loadu_si128(from + 3), v4 = _mm_loadu_si128(from + 4);
  _mm_storeu_si128(into, v0);
  _mm_storeu_si128(into + 1, v1);
  _mm_storeu_si128(into + 2, v2);
  _mm_storeu_si128(into + 3, v3);
  _mm_storeu_si128(into + 4, v4);
  const __m128i zero = _mm_setzero_si128();
  auto nuls = [&](__m128i v) {
    return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))));
  };
  // Bit 80 stands for the terminator after the last column, so the search always ends.
  const uint64_t low = nuls(v0) | nuls(v1) << 16 | nuls(v2) << 32 | nuls(v3) << 48;
  const uint64_t high = nuls(v4) | uint64_t{1} << 16;
  // Both searched, then one chosen: a select, not a branch on whether the line is full.
  const int inLow = __builtin_ctzll(low | uint64_t{1} << 63);
  const int inHigh = 64 + __builtin_ctzll(high);
  return low != 0 ? inLow : inHigh;
#else
  std::memcpy(to, text, ScreenCols);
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
  Tail = Blocks.back().get();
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
    if (!Tail || Tail->Lines == BlockLines) {
      if (Tail) FinishBlock(*Tail);
      StartBlock();
    }
    TBlock& block = *Tail;
    // A failed insert leaves the vector as it was.
    if (!line.Spans.empty()) block.Spans.insert(block.Spans.end(), line.Spans.begin(), line.Spans.end());
    // The whole 80 columns in one move (a block has room for its lines at full length), counted at
    // the text's length.
    block.Used += static_cast<uint32_t>(CopyText(line, block.Bytes.get() + block.Used));
    block.TextEnds[block.Lines] = block.Used;
    block.SpanEnds[block.Lines] = static_cast<uint32_t>(block.Spans.size());
    block.States[block.Lines] = line.HzState();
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
  Tail = nullptr;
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

std::span<const TInverseSpan> THistoryLines::Spans(std::size_t index) const {
  std::size_t line;
  const TBlock& block = BlockOf(index, line);
  const uint32_t begin = line ? block.SpanEnds[line - 1] : 0;
  return std::span<const TInverseSpan>(block.Spans.data() + begin, block.SpanEnds[line] - begin);
}

THzLineState THistoryLines::HzState(std::size_t index) const {
  std::size_t line;
  return BlockOf(index, line).States[line];
}

}  // namespace tavlin

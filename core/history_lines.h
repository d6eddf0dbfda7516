#pragma once
// The lines that scrolled off the top of the screen, oldest first, up to a capacity. Each is kept
// as its bytes and its inverse-video spans, packed into blocks of lines, so a short line costs what
// it holds and not a whole screen line.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/bytes.h"
#include "core/hz_decoder.h"
#include "core/inverse_span.h"

namespace tavlin {

struct TScreenLine;

class THistoryLines {
 public:
  static constexpr std::size_t DefaultCapacity = 10000;

  explicit THistoryLines(std::size_t capacity = DefaultCapacity) : Capacity_(capacity) {}

  // Keeps a copy of line as the newest; the oldest goes when the capacity is reached. With
  // capacity 0 nothing is kept. Should memory run out the line is not kept; the screen goes on.
  void Keep(const TScreenLine& line);
  void Clear();

  std::size_t Count() const { return Count_; }
  std::size_t Capacity() const { return Capacity_; }
  // Lines kept since the start (or Clear), including those that went since: a viewer that saw the
  // first n has the lines from Count() - (Kept() - n) on still to take.
  uint64_t Kept() const { return Kept_; }

  // Line index (0 the oldest of those held): its text without terminator, and its spans.
  std::string_view Text(std::size_t index) const;
  std::span<const TInverseSpan> Spans(std::size_t index) const;
  // How the HZ decoder takes it, as the screen had it.
  THzLineState HzState(std::size_t index) const;

 private:
  // Lines in blocks, so the oldest go a block at a time without moving the rest. A block's bytes
  // have room for its lines at full length, so a line is copied whole in one fixed-size move and
  // then counted at its length; a block that fills with short lines is cut down to what they use.
  static constexpr std::size_t BlockLines = 256;
  static constexpr uint32_t FullBlockBytes = BlockLines * 80;
  struct TBlock {
    std::unique_ptr<char[]> Bytes;  // the lines' texts one after the other
    uint32_t Capacity = 0;
    uint32_t Used = 0;
    uint32_t Lines = 0;
    std::array<uint32_t, BlockLines> TextEnds;  // per line: where its text ends in Bytes
    std::array<uint32_t, BlockLines> SpanEnds;  // per line: where its spans end in Spans
    std::array<THzLineState, BlockLines> States;
    std::vector<TInverseSpan> Spans;
  };
  const TBlock& BlockOf(std::size_t index, std::size_t& line) const;
  // A block to fill: the spare one when there is one. Throws std::bad_alloc.
  void StartBlock();
  void FinishBlock(TBlock& block);

  std::size_t Capacity_;
  std::size_t Count_ = 0;
  std::size_t Skip = 0;  // lines of the first block already gone
  uint64_t Kept_ = 0;
  std::deque<std::unique_ptr<TBlock>> Blocks;
  TBlock* Tail = nullptr;         // Blocks.back(), held here: the deque's way to it cost a cache miss a line
  std::unique_ptr<TBlock> Spare;  // the last block that went, to be filled again
};

}  // namespace tavlin

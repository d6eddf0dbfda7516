// When memory runs out, the byte that needed it is dropped and the buffer stays whole. This binary
// replaces the global operator new so that a test can make the next allocations fail.
#include <cstdlib>
#include <new>

#include "core/screen_invariants.h"
#include "tests/core/core_fixture.h"

// The replaced pair is malloc and free underneath; GCC cannot see that they match once inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
bool gFailAllocations = false;
}

void* operator new(std::size_t size) {
  if (gFailAllocations) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tavlin::testing {
namespace {

class AllocationFailure : public CoreFixture {
 protected:
  AllocationFailure() { Window.Log.reserve(1 << 16); }  // the recording itself must not allocate
  ~AllocationFailure() override { gFailAllocations = false; }
};

TEST_F(AllocationFailure, AnInverseSpanThatCannotBeMadeIsDropped) {
  Feed("ab\x1b[7mcd\x1b[m");
  gFailAllocations = true;
  Feed("\x1b[7m");
  gFailAllocations = false;
  EXPECT_EQ(SpansOf(1), (TSpanList{{2, 4}}));
  EXPECT_FALSE(Term.InCsi) << "the sequence still ended";
  Feed("ef");
  EXPECT_EQ(TextOf(1), "abcdef");
  Feed("\x1b[7m");
  EXPECT_EQ(SpansOf(1), (TSpanList{{2, 4}, {6, -1}})) << "and spans open again once memory returns";
  EXPECT_EQ(CheckScreenInvariants(Lines), "");
}

TEST_F(AllocationFailure, SpansOnAnEmptiedLineReuseItsRoom) {
  Feed("\x1b[7mab\x1b[m\x1b[2J\x1b[H");
  gFailAllocations = true;
  Feed("\x1b[7mcd");
  gFailAllocations = false;
  EXPECT_EQ(SpansOf(1), (TSpanList{{0, -1}}));
}

TEST_F(AllocationFailure, TextLinesAndSequencesNeedNoMemory) {
  // Lines that scroll off or come in, text, wraps and parameters all reuse what the buffer holds.
  std::string stream;
  for (int i = 0; i < 200; ++i) stream += "line " + std::to_string(i) + "\r\n";
  stream +=
      "\x1b[7h" + std::string(100, 'w') + "\x1b[10;5H\n\n\x1b[1J\x1b[2J\x1b[" + std::string(300, '1') + "C";
  gFailAllocations = true;
  Feed(stream);
  gFailAllocations = false;
  EXPECT_EQ(CheckScreenInvariants(Lines), "");
  EXPECT_EQ(Lines.CurRow, 12);
  EXPECT_EQ(Lines.CurCol, 80);
}

}  // namespace
}  // namespace tavlin::testing

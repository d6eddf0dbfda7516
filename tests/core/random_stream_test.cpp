// Seeded random byte streams through the interpreter: whatever arrives, the buffer keeps its limits
// after every single byte.
#include <random>
#include <string>

#include "core/screen_invariants.h"
#include "tests/core/core_fixture.h"

namespace tavlin::testing {
namespace {

// Bytes drawn so that sequences, their parameters and line controls come often, not one in 256.
Byte NextByte(std::mt19937& random) {
  static const std::string kInteresting = "\x1b\x1b\x1b[[[;;0123456789789HfABCDJKhlm?\r\n\n\t\b\x7f\x07 ";
  const unsigned pick = random() % 8;
  if (pick < 3) return static_cast<Byte>(kInteresting[random() % kInteresting.size()]);
  if (pick < 5) return static_cast<Byte>(0x20 + random() % 95);
  return static_cast<Byte>(random() % 256);
}

// The limits CheckScreenInvariants leaves to the caller: the text length and the span ends.
std::string CheckLineLimits(const TScreenLines& lines) {
  for (int row = 0; row < lines.Count(); ++row) {
    const TScreenLine& line = lines.At(row);
    if (line.Length() > ScreenCols) return "line " + std::to_string(row) + " longer than 80";
    for (const TInverseSpan& s : line.Spans)
      if (s.EndCol < -1 || s.EndCol > ScreenCols) return "line " + std::to_string(row) + " span end";
  }
  return {};
}

class RandomStream : public CoreFixture, public ::testing::WithParamInterface<unsigned> {};

TEST_P(RandomStream, KeepsTheBufferWithinItsLimitsAfterEveryByte) {
  std::mt19937 random(GetParam());
  Modes.AutoWrap = GetParam() % 2;
  for (int i = 0; i < 200000; ++i) {
    const Byte ch = NextByte(random);
    Term.ReceiveByte(ch);
    std::string fault = CheckScreenInvariants(Lines);
    if (fault.empty()) fault = CheckLineLimits(Lines);
    ASSERT_EQ(fault, "") << "seed " << GetParam() << ", byte " << i << " (0x" << std::hex << int{ch} << ")";
    ASSERT_LE(Term.CsiDigits.size(), 255u);
  }
  EXPECT_GT(Bell.Beeps.size(), 0u) << "the stream reached the bell, so it reached the buffer";
}

INSTANTIATE_TEST_SUITE_P(Core, RandomStream, ::testing::Values(1u, 2u, 3u, 20240601u, 77777u));

}  // namespace
}  // namespace tavlin::testing

// The ANSI emulation against libvterm, the reference: seeded streams of the supported sequences and
// text go to both, and the cells and the cursor must agree after every piece, but for the
// differences listed in kKnownDifferences (where xterm, which wins, and libvterm part ways).
#include <gtest/gtest.h>

#include "tests/core/ansi_fixture.h"
#include "tests/support/ansi_stream.h"
#include "tests/support/vterm_oracle.h"

namespace tavlin::testing {
namespace {

class TXorShift {
 public:
  explicit TXorShift(uint64_t seed) : State(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t operator()(uint32_t n) {
    State ^= State << 13;
    State ^= State >> 7;
    State ^= State << 17;
    return static_cast<uint32_t>((State >> 11) % n);
  }

 private:
  uint64_t State;
};

struct TDiffResult {
  std::string Difference;
  std::string Stream;
};

TDiffResult RunStream(uint64_t seed, int cols, int rows, int pieces) {
  TXorShift random(seed);
  TAnsiChooser choose = [&](uint32_t n) { return random(n); };
  TAnsiStreamOptions options;
  options.Rows = rows;
  TAnsiFixture ours(cols, rows);
  TVtermOracle theirs(cols, rows);
  TAnsiStreamState state;
  std::string stream;
  for (int i = 0; i < pieces; ++i) {
    const std::string piece = AnsiStreamPiece(choose, options, state);
    FeedComparable(ours.Term, piece, [&](std::string_view bytes) {
      stream += bytes;
      ours.Feed(bytes);
      theirs.Write(bytes);
    });
    std::string difference = FirstDifference(ours.Term, theirs);
    if (!difference.empty()) return {difference + "\n" + BothScreens(ours.Term, theirs), stream};
  }
  // Compared without blanks: where libvterm leaves half a wide character, ours has a blank.
  auto withoutBlanks = [](std::vector<std::string> lines) {
    for (std::string& line : lines) std::erase(line, ' ');
    return lines;
  };
  if (withoutBlanks(ours.History) != withoutBlanks(theirs.PushedText)) {
    size_t i = 0;
    while (i < ours.History.size() && i < theirs.PushedText.size() && ours.History[i] == theirs.PushedText[i])
      ++i;
    return {"lines scrolled off: " + std::to_string(ours.History.size()) + " against " +
                std::to_string(theirs.PushedText.size()) + ", first difference at " + std::to_string(i) +
                ": \"" + (i < ours.History.size() ? ours.History[i] : "") + "\" against \"" +
                (i < theirs.PushedText.size() ? theirs.PushedText[i] : "") + "\"",
            stream};
  }
  return {};
}

TEST(AnsiAgainstVterm, SeededStreamsAgree) {
  int failures = 0;
  for (uint64_t seed = 1; seed <= 300 && failures < 1000; ++seed) {
    const int cols = seed % 3 == 0 ? 80 : 10 + static_cast<int>(seed % 7);
    const int rows = seed % 3 == 0 ? 24 : 4 + static_cast<int>(seed % 5);
    const TDiffResult result = RunStream(seed, cols, rows, 400);
    if (!result.Difference.empty()) {
      if (++failures > 3) continue;
      ADD_FAILURE() << "seed " << seed << " (" << cols << "x" << rows << "): " << result.Difference
                    << "\nlast bytes: "
                    << Escaped(
                           result.Stream.substr(result.Stream.size() > 300 ? result.Stream.size() - 300 : 0));
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace tavlin::testing

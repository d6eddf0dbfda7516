// The history: lines that scroll off the top of the screen, kept in order with their spans, up to a
// capacity, and nothing else that leaves the screen.
#include <string>

#include "core/history_lines.h"
#include "tests/core/core_fixture.h"

namespace tavlin::testing {
namespace {

class HistoryFixture : public CoreFixture {
 protected:
  void Keep(std::size_t capacity) {
    History = THistoryLines(capacity);
    Lines.SetHistory(&History);
  }
  void FeedAll(std::string_view bytes) {
    Term.ReceiveBytes(reinterpret_cast<const Byte*>(bytes.data()), bytes.size());
  }
  // Numbered lines "line 0", "line 1", ... each ending in CR LF.
  static std::string Numbered(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "line " + std::to_string(i) + "\r\n";
    return out;
  }
  THistoryLines History;
};

TEST_F(HistoryFixture, KeepsTheLinesThatScrollOffTheTopInOrderWithTheirSpans) {
  Keep(100);
  // Row 1 gets an inverse span, then 60 more line feeds push rows 1 and 2 off the top.
  FeedAll("\x1b[7mab\x1b[0mc ~{<V~}\r\nsecond\x1b[7m open");
  FeedAll(std::string(60, '\n'));
  ASSERT_EQ(History.Count(), 2u);
  EXPECT_EQ(History.Text(0), "abc ~{<V~}");
  ASSERT_EQ(History.Spans(0).size(), 1u);
  EXPECT_EQ(History.Spans(0)[0].StartCol, 0);
  EXPECT_EQ(History.Spans(0)[0].EndCol, 2);
  EXPECT_EQ(History.Text(1), "second open");
  ASSERT_EQ(History.Spans(1).size(), 1u);
  EXPECT_EQ(History.Spans(1)[0].EndCol, -1) << "a span still open when the line left";
  EXPECT_EQ(TextOf(1), "") << "the screen moved up as before";
}

TEST_F(HistoryFixture, KeepsNothingThatLeavesOtherwise) {
  Keep(100);
  // The bottom line pushed out by a line feed in the middle of the screen, the wrap on the bottom
  // row with its line feed, and the erases: none of them scrolls a line off the top.
  FeedAll("\x1b[60;1Hbottom\x1b[10;1H\n\n\x1b[2Jx\x1b[1J");
  EXPECT_EQ(History.Count(), 0u);
  Modes.AutoWrap = true;
  FeedAll("\x1b[60;1H" + std::string(81, 'w'));
  ASSERT_EQ(History.Count(), 1u) << "the wrap on the bottom row scrolls as a line feed does";
  EXPECT_EQ(History.Text(0), "");
}

TEST_F(HistoryFixture, KeepsHowTheDecoderTakesEachLine) {
  Keep(100);
  Modes.AutoWrap = true;
  // A run wrapped over two rows, then a line written past the margin with autowrap off.
  FeedAll("~{" + std::string(84, 'R') + "~}\r\n\x1b[7l" + std::string(81, 'x') + "\r\n");
  FeedAll(std::string(60, '\n'));
  ASSERT_EQ(History.Count(), 4u);
  EXPECT_EQ(History.HzState(0), (THzLineState{{}, false, true}));
  EXPECT_EQ(History.HzState(1), (THzLineState{{true, THzHalf::Nothing}, false, false}));
  EXPECT_EQ(History.HzState(2), (THzLineState{{}, true, false}));
  EXPECT_EQ(History.HzState(3), THzLineState{});
}

struct TCapacityCase {
  const char* Name;
  std::size_t Capacity;
  int Fed;  // lines sent; the first Fed - 59 scroll off (the cursor ends on a fresh 60th row)
};

class HistoryCapacity : public HistoryFixture, public ::testing::WithParamInterface<TCapacityCase> {};

TEST_P(HistoryCapacity, HoldsTheNewestLinesUpToTheCapacity) {
  const TCapacityCase& c = GetParam();
  Keep(c.Capacity);
  FeedAll(Numbered(c.Fed));
  const std::size_t scrolled = static_cast<std::size_t>(c.Fed - 59);
  const std::size_t held = std::min(scrolled, c.Capacity);
  ASSERT_EQ(History.Count(), held);
  EXPECT_EQ(History.Kept(), c.Capacity ? scrolled : 0u);
  for (std::size_t i = 0; i < held; ++i)
    ASSERT_EQ(History.Text(i), "line " + std::to_string(scrolled - held + i)) << i;
  EXPECT_EQ(TextOf(1), "line " + std::to_string(scrolled)) << "the screen holds what follows";
}

INSTANTIATE_TEST_SUITE_P(
    HistoryFixture, HistoryCapacity,
    ::testing::Values(TCapacityCase{"NoneKept", 0, 100}, TCapacityCase{"OneLine", 1, 100},
                      TCapacityCase{"BelowTheCapacity", 500, 300}, TCapacityCase{"ExactlyFull", 300, 359},
                      TCapacityCase{"FullAcrossBlocks", 300, 1000},
                      TCapacityCase{"DefaultCapacity", THistoryLines::DefaultCapacity, 12345}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(HistoryFixture, FullLinesKeepEveryByteAndClearEmptiesTheStore) {
  Keep(THistoryLines::DefaultCapacity);
  std::string line(80, '~');
  line[0] = '\xb0';
  for (int i = 0; i < 70; ++i) FeedAll(line + "\r\n");
  ASSERT_EQ(History.Count(), 11u);
  for (std::size_t i = 0; i < History.Count(); ++i) EXPECT_EQ(History.Text(i), line);
  History.Clear();
  EXPECT_EQ(History.Count(), 0u);
  EXPECT_EQ(History.Kept(), 0u);
}

}  // namespace
}  // namespace tavlin::testing

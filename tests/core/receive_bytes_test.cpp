// ReceiveBytes against ReceiveByte: the same bytes leave the same screen, whatever the chunks, and
// the window is asked the same things except that a run of text asks ScrollToCursor once. Also the
// line order after the top line has been dropped many times, where the rows wrap round.
#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/core/core_fixture.h"

namespace tavlin::testing {
namespace {

// Everything of one buffer and its interpreter that a later byte or the painter can see, including
// the bytes behind each terminator.
struct TSnapshot {
  std::vector<std::string> Text;
  std::vector<TSpanList> Spans;
  std::vector<int> Drawn;
  std::vector<THzLineState> HzStates;
  int CurRow = 0, CurCol = 0;
  bool EscSeen = false, InCsi = false, AutoWrap = false;
  std::string CsiDigits;
  int CsiParam1 = 0, CsiParam2 = 0;
  size_t Beeps = 0;
  bool operator==(const TSnapshot&) const = default;
};

// One buffer, interpreter and recording window over modes of their own, fed either way.
struct TTerminal {
  explicit TTerminal(bool autoWrap) { Modes.AutoWrap = autoWrap; }
  TTermModes Modes;
  TRecordingBell Bell;
  TScreenLines Lines{Bell, Modes};
  TRecordingWindow Window{Lines};
  TEscapeInterpreter Term{Lines, Window, Modes};

  TSnapshot Snapshot() const {
    TSnapshot s;
    for (int row = 0; row < ScreenRows; ++row) {
      const TScreenLine& line = Lines.At(row);
      s.Text.emplace_back(line.Text().begin(), line.Text().end());
      TSpanList spans;
      for (const TInverseSpan& span : line.Spans) spans.emplace_back(span.StartCol, span.EndCol);
      s.Spans.push_back(spans);
      s.Drawn.push_back(line.Drawn);
      s.HzStates.push_back(line.HzState());
    }
    s.CurRow = Lines.CurRow;
    s.CurCol = Lines.CurCol;
    s.EscSeen = Term.EscSeen;
    s.InCsi = Term.InCsi;
    s.AutoWrap = Modes.AutoWrap;
    s.CsiDigits = Term.CsiDigits;
    s.CsiParam1 = Term.CsiParam1;
    s.CsiParam2 = Term.CsiParam2;
    s.Beeps = Bell.Beeps.size();
    return s;
  }
};

// The request log with every row of ScrollToCursor requests counted once.
std::string OneRequestPerRun(const std::string& log) {
  std::string out;
  for (char c : log)
    if (c != 'C' || out.empty() || out.back() != 'C') out += c;
  return out;
}

std::string RandomText(std::mt19937& random, size_t count) {
  static const std::string kInteresting = "\x1b\x1b[[;;0123456789HfABCDJKhlm\r\n\n\t\b\x7f\x07 M~{}";
  std::string s;
  for (size_t i = 0; i < count; ++i) {
    const unsigned pick = random() % 10;
    if (pick < 2)
      s += kInteresting[random() % kInteresting.size()];
    else if (pick < 8)
      s += static_cast<char>(0x20 + random() % 95);
    else
      s += static_cast<char>(random() % 256);
  }
  return s;
}

std::string ScrollingText(std::mt19937& random, int lines) {
  std::string s;
  for (int i = 0; i < lines; ++i) {
    for (int k = 10 + static_cast<int>(random() % 70); k > 0; --k)
      s += static_cast<char>(0x20 + random() % 95);
    s += "\r\n";
  }
  return s;
}

struct TStreamCase {
  const char* Name;
  bool AutoWrap;
  std::string Bytes;
};

std::vector<TStreamCase> StreamCases() {
  std::mt19937 random(42);
  std::vector<TStreamCase> cases = {
      {"TextThatScrolls", false, ScrollingText(random, 200)},
      {"LongLinesWithoutWrap", false,
       std::string(200, 'a') + "\r\n" + std::string(79, 'b') + "\x80\xff" + "cd"},
      {"LongLinesWithWrap", true, std::string(250, 'w') + "\r\n" + std::string(81, 'x')},
      {"HzRunsPastTheMargin", false,
       "~{" + std::string(90, 'R') + "~}\r" + std::string(80, 'a') + "\x1b[7h~{" + std::string(170, 'R') +
           "\r\n\x1b[7l" + std::string(79, 'b') + "cd\rz"},
      {"OverwriteInsideAndPastTheEnd", false, "abcdefgh\rXY\x1b[3CZ\x1b[10Cq\b\bRS\tT\x7fUV"},
      {"BracketAndMAsText", false, "a[b]M[x\x1b[7mMM[\x1b[m\x1bMz\x1b[2Cy"},
      {"EraseAndMoveBetweenRuns", false, "one\x1b[5;10Htwo\x1b[Kthree\x1b[1Jfour\x1b[2Jfive\x1b[Hsix"},
      {"SequenceSplitAnywhere", false, "ab\x1b[12;34Hcd\x1b[7mef\x1b[mgh\x1b[?7hij\x1b[99Ckl"},
      {"RandomBytes", false, RandomText(random, 20000)},
      {"RandomBytesWithWrap", true, RandomText(random, 20000)},
  };
  return cases;
}

class ReceiveBytes : public ::testing::TestWithParam<TStreamCase> {};

TEST_P(ReceiveBytes, LeavesTheScreenAsReceiveByteDoesInAnyChunks) {
  const TStreamCase& c = GetParam();
  const auto* bytes = reinterpret_cast<const Byte*>(c.Bytes.data());

  TTerminal one(c.AutoWrap);
  for (Byte b : c.Bytes) one.Term.ReceiveByte(b);
  const TSnapshot want = one.Snapshot();
  const std::string wantRequests = OneRequestPerRun(one.Window.Log);

  for (size_t chunk :
       {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{80}, size_t{1024}, c.Bytes.size()}) {
    TTerminal many(c.AutoWrap);
    for (size_t at = 0; at < c.Bytes.size(); at += chunk)
      many.Term.ReceiveBytes(bytes + at, std::min(chunk, c.Bytes.size() - at));
    EXPECT_TRUE(many.Snapshot() == want) << "chunks of " << chunk;
    EXPECT_EQ(OneRequestPerRun(many.Window.Log), wantRequests) << "chunks of " << chunk;
    EXPECT_LE(many.Window.Log.size(), one.Window.Log.size()) << "chunks of " << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(Core, ReceiveBytes, ::testing::ValuesIn(StreamCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TRunCase {
  const char* Name;
  std::string Before;  // received first, byte by byte
  std::string Run;     // then handed over in one piece
  std::string Text;    // the cursor line afterwards
  int Col;
  std::string Requests;  // what the window was asked during the run
};

class ReceiveBytesRun : public CoreFixture, public ::testing::WithParamInterface<TRunCase> {};

TEST_P(ReceiveBytesRun, WritesTheRunAndAsksForTheCursorOnce) {
  const TRunCase& c = GetParam();
  Feed(c.Before);
  Window.Log.clear();
  Term.ReceiveBytes(reinterpret_cast<const Byte*>(c.Run.data()), c.Run.size());
  EXPECT_EQ(TextOf(Lines.CurRow), c.Text);
  EXPECT_EQ(Lines.CurCol, c.Col);
  EXPECT_EQ(Window.Log, c.Requests);
}

// A run with the control byte 0x1F (the last below the blank) at each of the eight places of the
// word the scan reads it in: the first word of a short run, and the word after a 16-byte block. The
// byte has no effect, so the run ends there and goes on after it.
std::vector<TRunCase> ControlByteInEveryPlaceOfAWord() {
  static const std::string kText = "abcdefghijklmnopqrstuvwxyz01";
  static std::deque<std::string> names;  // the cases name themselves through these
  std::vector<TRunCase> cases;
  for (const size_t wordStart : {size_t{0}, size_t{16}}) {
    for (size_t place = 0; place < 8; ++place) {
      const size_t at = wordStart + place;
      std::string run = kText.substr(0, wordStart + 12);
      std::string text = run;
      run[at] = '\x1f';
      text.erase(at, 1);
      names.push_back("ControlByteAt" + std::to_string(at));
      cases.push_back(
          {names.back().c_str(), "", run, text, static_cast<int>(text.size()), at == 0 ? "CC" : "CCC"});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(ControlByte, ReceiveBytesRun, ::testing::ValuesIn(ControlByteInEveryPlaceOfAWord()),
                         [](const auto& info) { return std::string(info.param.Name); });

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Core, ReceiveBytesRun,
    ::testing::Values(
        TRunCase{"AppendsToTheEnd", "abc", "defg", "abcdefg", 7, "C"},
        TRunCase{"OverwritesInsideAndKeepsTheRest", "abcdefgh\r\x1b[1C", "XY", "aXYdefgh", 3, "C"},
        TRunCase{"OverwritesPastTheEnd", "abc\r\x1b[1C", "WXYZ", "aWXYZ", 5, "C"},
        TRunCase{"HighBytesAreText", "", "\xb0\xa1\x80\xff", "\xb0\xa1\x80\xff", 4, "C"},
        TRunCase{"EndsAtAControlByte", "", "ab\tc", "ab      c", 9, "CCC"},
        TRunCase{"CarriageReturnStaysInTheRun", "", "abc\rX\r", "Xbc", 0, "C"},
        TRunCase{"LineFeedEndsTheRun", "", "ab\r\ncd", "cd", 2, "CCC"},
        TRunCase{"DeleteIsNotText", "", "ab\x7f" "c", "ac", 2, "CCC"},
        TRunCase{"ColumnEightyEndsTheRun", std::string(78, '.'), "xyz", std::string(78, '.') + "xz", 80, "CC"},
        TRunCase{"PastTheEndOfTheTextGoesByteByByte", "ab\x1b[3C", "cd", "ab   cd", 7, "CC"},
        TRunCase{"AfterAnEscapeTheSequenceComesFirst", "x\x1b", "[2Cy", "x  y", 4, "CC"},
        TRunCase{"EscapeInsideTheRun", "", "ab\x1bMcd", "cd", 2, "CCC"},
        TRunCase{"EmptyChangesNothing", "abc", "", "abc", 3, ""}),
    [](const auto& info) { return std::string(info.param.Name); });
// clang-format on

// The rows are kept in a ring once the top line has been dropped; a line opened above the bottom
// row must still land below the cursor with every line in order and each line on one row only.
struct TRingCase {
  int Lines;      // numbered lines received, each but the last ended by CR LF
  int InsertRow;  // then an LF on this row
};

class RowRing : public CoreFixture, public ::testing::WithParamInterface<TRingCase> {};

TEST_P(RowRing, KeepsTheRowsInOrderAfterManyScrolls) {
  const TRingCase& c = GetParam();
  std::string stream;
  for (int n = 1; n <= c.Lines; ++n) stream += "L" + std::to_string(n) + (n < c.Lines ? "\r\n" : "");
  Feed(stream);
  const int first = std::max(1, c.Lines - ScreenRows + 1);  // the number on row 1
  for (int row = 1; row <= ScreenRows; ++row) {
    const int n = first + row - 1;
    EXPECT_EQ(TextOf(row), n <= c.Lines ? "L" + std::to_string(n) : "") << "row " << row;
  }

  MoveTo(c.InsertRow, 0);
  Feed("\nnew");
  for (int row = 1; row <= ScreenRows; ++row) {
    const int n = first + (row <= c.InsertRow ? row : row - 1) - 1;
    const std::string want = row == c.InsertRow + 1 ? "new" : n <= c.Lines ? "L" + std::to_string(n) : "";
    EXPECT_EQ(TextOf(row), want) << "row " << row;
  }
  std::set<const TScreenLine*> distinct;
  for (int row = 0; row < ScreenRows; ++row) distinct.insert(&Lines.At(row));
  EXPECT_EQ(distinct.size(), static_cast<size_t>(ScreenRows));

  // And scrolling on from there keeps the order too.
  MoveTo(60, 0);
  Feed("\nlast");
  EXPECT_EQ(TextOf(60), "last");
  EXPECT_EQ(TextOf(c.InsertRow), "new");
}

INSTANTIATE_TEST_SUITE_P(Core, RowRing,
                         ::testing::Values(TRingCase{60, 30}, TRingCase{61, 1}, TRingCase{119, 59},
                                           TRingCase{120, 30}, TRingCase{121, 2}, TRingCase{307, 45}),
                         [](const auto& info) {
                           return std::to_string(info.param.Lines) + "LinesThenRow" +
                                  std::to_string(info.param.InsertRow);
                         });

}  // namespace
}  // namespace tavlin::testing

// 50 lines of real Chinese text in HZ (tests/hz/corpus/, from Debian's fortunes-zh), each compared
// with what Python's "hz" codec makes of it: through tavlin-hz, and through tavlin-replay as Copy
// gives the screen's lines, with autowrap off (a line longer than the row is cut at the margin,
// never shown with a character nobody sent) and on (the rows of a long line read on as one).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/processes.h"

namespace tavlin::testing {
namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', from)) {
    lines.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  if (from < text.size()) lines.push_back(text.substr(from));
  return lines;
}

std::string RightTrimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The characters of a UTF-8 text, blanks left out.
std::vector<std::string> Characters(const std::string& utf8) {
  std::vector<std::string> out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (utf8[i] != ' ') out.push_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}

class HzCorpus : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path python = FindProgram("python3");
    if (python.empty())
      GTEST_SKIP()
          << "no python3 on PATH: the corpus is compared with Python's hz codec (scripts/setup installs it)";
    WriteFile(Dir / "corpus.hz", ReadFile(SourceDir() / "tests/hz/corpus/fortunes-zh.hz"));
    const TRunResult run =
        RunProgram({python.string(), (SourceDir() / "tests/hz/python_hz.py").string(), Dir.string()});
    ASSERT_EQ(run.Code, 0) << run.Err;
    std::string expected = ReadFile(Dir / "corpus.decode-strict.expected");
    ASSERT_EQ(expected.substr(0, 3), "-1\n") << "Python refuses the corpus";
    Decoded = expected.substr(3);
    PythonLines = SplitLines(Decoded);
    HzLines = SplitLines(ReadFile(Dir / "corpus.hz"));
    ASSERT_EQ(HzLines.size(), 50u);
    ASSERT_EQ(PythonLines.size(), HzLines.size());
  }

  TRunResult Replay(const std::string& input) {
    WriteFile(Dir / "input.hz", input);
    return RunProgram({(BinDir() / "tavlin-replay").string(), "--newline", "--copy", "--history",
                       (Dir / "input.hz").string()});
  }

  TTempDir Tmp{"hz-corpus"};
  const fs::path Dir = Tmp.Path();
  std::string Decoded;
  std::vector<std::string> PythonLines, HzLines;
};

TEST_F(HzCorpus, TavlinHzDecodesItAsPythonDoes) {
  const TRunResult run = RunProgram({(BinDir() / "tavlin-hz").string(), (Dir / "corpus.hz").string()});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Out, Decoded);
}

TEST_F(HzCorpus, EachLineCopiesAsPythonDecodesItAndALongOneIsCutAtTheMargin) {
  const TRunResult run = Replay(ReadFile(Dir / "corpus.hz"));
  ASSERT_EQ(run.Code, 0) << run.Err;
  const std::vector<std::string> rows = SplitLines(run.Out);
  ASSERT_GE(rows.size(), HzLines.size());
  int longLines = 0;
  for (size_t i = 0; i < HzLines.size(); ++i) {
    const std::string python = RightTrimmed(PythonLines[i]);
    if (HzLines[i].size() <= 80) {
      EXPECT_EQ(rows[i], python) << "line " << i + 1 << ": " << HzLines[i];
      continue;
    }
    // What fits in the row, as the host sent it: no character that is not the line's own. The
    // last column holds the last byte that came, as terminals do without autowrap, when that is
    // ASCII (the "}" of a closing "~}"); a pair it broke is blank.
    ++longLines;
    std::string shown = rows[i];
    if (!shown.empty() && shown.back() == HzLines[i].back() && python.compare(0, shown.size(), shown) != 0)
      shown.pop_back();
    EXPECT_EQ(python.compare(0, shown.size(), shown), 0)
        << "line " << i + 1 << " shows what it does not hold:\n"
        << rows[i] << "\n"
        << python;
    EXPECT_GE(Characters(shown).size(), 10u) << "line " << i + 1 << ": " << rows[i];
  }
  EXPECT_GE(longLines, 10);
}

TEST_F(HzCorpus, WithAutowrapTheRowsOfALongLineReadOnAsTheLine) {
  const TRunResult run = Replay("\x1b[7h" + ReadFile(Dir / "corpus.hz"));
  ASSERT_EQ(run.Code, 0) << run.Err;
  const std::vector<std::string> rows = SplitLines(run.Out);
  size_t row = 0;
  for (size_t i = 0; i < HzLines.size(); ++i) {
    const size_t count = HzLines[i].empty() ? 1 : (HzLines[i].size() + 79) / 80;
    ASSERT_LE(row + count, rows.size());
    std::string joined;
    for (size_t k = 0; k < count; ++k) joined += rows[row + k];
    row += count;
    // Blanks aside, the rows give the line's characters in order; a character that a wrap cut in
    // two is a blank on both rows, so each wrap may leave one out.
    const std::vector<std::string> shown = Characters(joined), want = Characters(PythonLines[i]);
    size_t skipped = 0, w = 0;
    for (size_t s = 0; s < shown.size() && w < want.size(); ++w) {
      if (shown[s] == want[w])
        ++s;
      else
        ++skipped;
    }
    skipped += want.size() - w;
    EXPECT_LE(skipped, count - 1) << "line " << i + 1 << " over " << count << " rows:\n"
                                  << joined << "\n"
                                  << PythonLines[i];
  }
}

}  // namespace
}  // namespace tavlin::testing

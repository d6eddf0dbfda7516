// tavlin-replay on whole captures: --history prints the lines that scrolled off before the screen,
// --newline takes LF as CR LF; each case compares the whole output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/processes.h"

namespace tavlin::testing {
namespace {

// Checks what tavlin-replay prints for a whole capture, with exact comparison of standard output.
// The small builders make long runs of numbered or empty lines for both inputs and expected
// outputs. Each table row goes through one test body, which writes the capture to a temporary
// directory, runs the built program on it and compares exit code, output and error text.
std::string Numbered(int from, int to, const char* end) {
  std::string s;
  for (int i = from; i <= to; ++i) s += std::to_string(i) + end;
  return s;
}

// Every item starts with a comma, so the run can follow a written first item; a caller that needs
// the first item too drops one character with substr(1).
std::string EmptyJsonLines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += ",{\"text\":\"\",\"spans\":[]}";
  return s;
}

std::string EmptyDisplay(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += ",\"\"";
  return s;
}

struct TWholeCase {
  const char* Name;
  std::vector<std::string> Args;
  std::string Capture;
  // The exact standard output, including the line feed that ends it.
  std::string Out;
};

class ReplayWholeCapture : public ::testing::TestWithParam<TWholeCase> {};

TEST_P(ReplayWholeCapture, PrintsWhatTheCaptureShowed) {
  const TWholeCase& c = GetParam();
  TTempDir tmp{"replay-history"};
  const fs::path capture = tmp.Path() / "capture";
  WriteFile(capture, c.Capture);
  std::vector<std::string> argv{(BinDir() / "tavlin-replay").string()};
  // Options go in front of the capture path, which is the last argument.
  argv.insert(argv.end(), c.Args.begin(), c.Args.end());
  argv.push_back(capture.string());
  const TRunResult run = RunProgram(argv, {.Stdin = "/dev/null"});
  // Stops the case on a failing exit code, so the program's error text is shown instead of a long
  // output difference.
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Out, c.Out);
  EXPECT_EQ(run.Err, "");
}

// 100 lines with CR LF: 1 to 41 scroll off, 42 to 100 stay on the screen above an empty last row.
const std::string kHundred = Numbered(1, 100, "\r\n");
// 你好 in HZ on a line that scrolls off, with an inverse span.
const std::string kChinese = "\x1b[7m~{Dc:C~}\x1b[m\r\n" + std::string(60, '\n');

// The screen has 60 rows, so 61 line feeds from row 1 use 59 to reach the bottom and 2 to scroll.
// In HistoryKeepsEmptyLines that sends "a" and one empty line to the history, leaving 59 empty
// rows above "z": 60 bare line feeds in the output. Empty history lines are printed, while empty
// rows at the end of the screen are dropped, as HistoryDecodesHz shows.
INSTANTIATE_TEST_SUITE_P(
    ReplayTool, ReplayWholeCapture,
    ::testing::Values(
        TWholeCase{"WithoutHistoryOnlyTheScreen", {}, kHundred, Numbered(42, 100, "\n")},
        TWholeCase{"HistoryThenTheScreen", {"--history"}, kHundred, Numbered(1, 100, "\n")},
        TWholeCase{"HistoryKeepsEmptyLines",
                   {"--history"},
                   "a\r\n" + std::string(60, '\n') + "z",
                   "a\n" + std::string(60, '\n') + "z\n"},
        TWholeCase{"HistoryDecodesHz", {"--history"}, kChinese, "  \xE4\xBD\xA0\xE5\xA5\xBD  \n\n"},
        TWholeCase{"NothingScrolledNoHistory", {"--history"}, "one\r\ntwo", "one\ntwo\n"},
        TWholeCase{"LineFeedsAloneMakeAStaircase", {}, "ab\ncd\n", "ab\n  cd\n"},
        TWholeCase{"NewlineTakesLfAsCrLf", {"--newline"}, "ab\ncd\n", "ab\ncd\n"},
        TWholeCase{"NewlineLeavesCrLfAsItWas", {"--newline"}, "ab\r\ncd\r\n", "ab\ncd\n"},
        TWholeCase{
            "NewlineAndHistory", {"--newline", "--history"}, Numbered(1, 100, "\n"), Numbered(1, 100, "\n")},
        TWholeCase{
            "JsonHistoryShapedAsLines",
            {"--json", "--history"},
            "\x1b[7mab\x1b[m\r\n" + std::string(60, '\n'),
            "{\"cursor\":{\"row\":60,\"col\":0},\"autowrap\":false,\"scrolls\":2,\"repaints\":0,"
            "\"lines\":[" +
                EmptyJsonLines(60).substr(1) + "],\"display\":[\"\"" + EmptyDisplay(59) +
                "],\"history\":[{\"text\":\"6162\",\"spans\":[[0,2]]},{\"text\":\"\",\"spans\":[]}]}\n"},
        TWholeCase{"JsonWithoutHistoryHasNoArray",
                   {"--json"},
                   "x",
                   "{\"cursor\":{\"row\":1,\"col\":1},\"autowrap\":false,\"scrolls\":0,\"repaints\":0,"
                   "\"lines\":[{\"text\":\"78\",\"spans\":[]}" +
                       EmptyJsonLines(59) + "],\"display\":[\"78\"" + EmptyDisplay(59) + "]}\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace tavlin::testing

// tavlin-replay from outside: the built program on small captures, its JSON and UTF-8 screens, and
// its answers to bad usage and unreadable files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/processes.h"

namespace tavlin::testing {
namespace {

class ReplayTool : public ::testing::Test {
 protected:
  fs::path Capture(const std::string& bytes, const std::string& name = "capture.hz") {
    const fs::path path = Dir / name;
    WriteFile(path, bytes);
    return path;
  }

  // Runs the built program; stdinPath, when given, becomes its standard input.
  TRunResult Run(const std::vector<std::string>& args, const std::string& stdinPath = "/dev/null") {
    std::vector<std::string> argv{(BinDir() / "tavlin-replay").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, {.Stdin = stdinPath});
  }

  TTempDir Tmp{"replay"};
  const fs::path Dir = Tmp.Path();
};

// "abc" with an inverse span on the c, then HZ text for 你好 on the next row.
const std::string kCapture = "ab\x1b[7mc\x1b[m\r\n~{Dc:C~}\x07\x1b[7h";

std::string EmptyLines(int n, const std::string& item) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "," + item;
  return s;
}

TEST_F(ReplayTool, JsonHoldsTheWholeScreen) {
  const TRunResult run = Run({"--json", Capture(kCapture).string()});
  ASSERT_EQ(run.Code, 0) << run.Err;
  const std::string expected =
      "{\"cursor\":{\"row\":2,\"col\":8},\"autowrap\":true,\"scrolls\":0,\"repaints\":0,\"lines\":["
      "{\"text\":\"616263\",\"spans\":[[2,3]]},{\"text\":\"7e7b44633a437e7d\",\"spans\":[]}" +
      EmptyLines(58, "{\"text\":\"\",\"spans\":[]}") + "],\"display\":[\"616263\",\"2020c4e3bac32020\"" +
      EmptyLines(58, "\"\"") + "]}\n";
  EXPECT_EQ(run.Out, expected);
  EXPECT_EQ(run.Err, "");
}

TEST_F(ReplayTool, JsonCountsScrollsRepaintsAndShowsOpenSpans) {
  std::string capture;
  for (int i = 0; i < 61; ++i) capture += "\n";  // rows 1 to 59, then two scrolls
  capture += "\x1b[2J\x1b[1J\x1b[0J\x1b[7m";
  const TRunResult run = Run({"--json", Capture(capture).string()});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_NE(
      run.Out.find("\"cursor\":{\"row\":60,\"col\":0},\"autowrap\":false,\"scrolls\":2,\"repaints\":2,"),
      std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("{\"text\":\"\",\"spans\":[[0,-1]]}],\"display\""), std::string::npos) << run.Out;
}

TEST_F(ReplayTool, JsonDisplayFollowsTheModeAndDelimiters) {
  const std::string path = Capture("x~{Dc~}y{{Dc}}").string();
  struct TCase {
    std::vector<std::string> Args;
    std::string Display;
  };
  for (const TCase& c :
       std::vector<TCase>{{{}, "782020c4e32020797b7b44637d7d"},
                          {{"--hz-on"}, "787e7bc4e37e7d797b7b44637d7d"},
                          {{"--delimiters", "{{}}<<>>"}, "787e7b44637e7d793c3cc4e33e3e"},
                          {{"--hz-on", "--delimiters", "{{}}<<>>"}, "787e7b44637e7d797b7bc4e37d7d"}}) {
    std::vector<std::string> args = c.Args;
    args.insert(args.begin(), "--json");
    args.push_back(path);
    const TRunResult run = Run(args);
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_NE(run.Out.find("\"display\":[\"" + c.Display + "\""), std::string::npos)
        << ::testing::PrintToString(c.Args) << "\n"
        << run.Out.substr(run.Out.find("display"), 80);
  }
}

TEST_F(ReplayTool, TextIsTheScreenInUtf8) {
  const TRunResult run = Run({Capture(kCapture).string()});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Out, "abc\n  \xE4\xBD\xA0\xE5\xA5\xBD  \n") << "no reverse video when not on a terminal";
}

TEST_F(ReplayTool, TextReplacesBytesThatAreNoGb2312Pair) {
  // FF is no lead byte, A1 41 is no pair, B0 A1 is 啊, and a lead byte at the end has no partner.
  // clang-format off
  const TRunResult run = Run({Capture("\xFF" "A\xA1" "A\xB0\xA1\xB0").string()});
  // clang-format on
  ASSERT_EQ(run.Code, 0) << run.Err;
  // clang-format off
  EXPECT_EQ(run.Out, "\xEF\xBF\xBD" "A\xEF\xBF\xBD" "A\xE5\x95\x8A\xEF\xBF\xBD\n");
  // clang-format on
}

TEST_F(ReplayTool, TextKeepsPairsInStepAfterAPairThatIsNoCharacter) {
  // -O is AD CF, in a row GB2312 leaves empty; VP ND are 中文. Each undecodable pair is two marks,
  // one a cell, and the characters after it are read from the even offsets of the run.
  const std::string box = "\xEF\xBF\xBD", zhongwen = "\xE4\xB8\xAD\xE6\x96\x87";
  struct TCase {
    std::string Capture, Text;
  };
  for (const TCase& c : std::vector<TCase>{
           {"~{-OVPND~}", "  " + box + box + zhongwen + "  "},
           {"~{VP-OND~}", "  \xE4\xB8\xAD" + box + box + "\xE6\x96\x87  "},
           {"\xAD\xCF\xD6\xD0\xCE\xC4", box + box + zhongwen},  // the same, received as 8-bit bytes
           {"~{VP-~}", "  \xE4\xB8\xAD" + box + box + "}"},     // the end delimiter at an odd offset is text
       }) {
    SCOPED_TRACE(c.Capture);
    const TRunResult run = Run({Capture(c.Capture).string()});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, c.Text + "\n");
  }
}

TEST_F(ReplayTool, TextKeepsInnerEmptyLinesAndDropsTrailingOnes) {
  const TRunResult run = Run({Capture("one\r\n\r\n\r\nfour\r\n\r\n\r\n").string()});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Out, "one\n\n\nfour\n");
  EXPECT_EQ(Run({Capture("").string()}).Out, "");
}

TEST_F(ReplayTool, ReadsStandardInput) {
  const std::string path = Capture(kCapture).string();
  EXPECT_EQ(Run({}, path).Out, Run({path}).Out);
  EXPECT_EQ(Run({"-"}, path).Out, Run({path}).Out);
}

TEST_F(ReplayTool, NewlineJoinsAContinuationThatAReadCutsInTwo) {
  // 65535 bytes of lines, so the "~" ends the program's first read and its LF begins the next.
  std::string capture;
  for (int i = 0; i < 21845; ++i) capture += "ab\n";
  capture += "~\nyz\n";
  const TRunResult run = Run({"--newline", Capture(capture).string()});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Out.substr(run.Out.size() - 6), "ab\nyz\n");
}

TEST_F(ReplayTool, BundledSampleReplays) {
  const TRunResult run = Run({(SourceDir() / "resources/samples/welcome.hz").string()});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_NE(run.Out.find("\xE6\xAC\xA2\xE8\xBF\x8E"), std::string::npos) << "欢迎 on the screen:\n"
                                                                         << run.Out;
  EXPECT_EQ(run.Out.find("\xEF\xBF\xBD"), std::string::npos) << "no undecodable bytes:\n" << run.Out;
  EXPECT_EQ(run.Out.find("~{"), std::string::npos) << run.Out;
}

struct TUsageCase {
  const char* Name;
  std::vector<std::string> Args;
  int Code;
  std::string ErrContains;
};

class ReplayToolUsage : public ReplayTool, public ::testing::WithParamInterface<TUsageCase> {};

TEST_P(ReplayToolUsage, ExitsWithItsCodeAndSaysWhy) {
  const TUsageCase& c = GetParam();
  std::vector<std::string> args;
  for (const auto& a : c.Args)
    args.push_back(a == "DIR" ? Dir.string() : a == "FILE" ? Capture("x").string() : a);
  const TRunResult run = Run(args);
  EXPECT_EQ(run.Code, c.Code) << run.Err;
  EXPECT_NE(run.Err.find(c.ErrContains), std::string::npos) << run.Err;
  EXPECT_EQ(run.Out, "") << "nothing printed on failure";
}

INSTANTIATE_TEST_SUITE_P(
    ReplayTool, ReplayToolUsage,
    ::testing::Values(TUsageCase{"UnknownOption", {"--bogus", "FILE"}, 2, "Usage: tavlin-replay"},
                      TUsageCase{"ShortDelimiters", {"--delimiters", "~{~}", "FILE"}, 2, "8 bytes"},
                      TUsageCase{"LongDelimiters", {"--delimiters", "~{~}     ", "FILE"}, 2, "8 bytes"},
                      TUsageCase{"MissingDelimiters", {"--delimiters"}, 2, "Usage: tavlin-replay"},
                      TUsageCase{"TwoFiles", {"FILE", "FILE"}, 2, "Usage: tavlin-replay"},
                      TUsageCase{"MissingFile",
                                 {"/nonexistent/capture.hz"},
                                 1,
                                 "/nonexistent/capture.hz: No such file or directory"},
                      TUsageCase{"Directory", {"DIR"}, 1, "Is a directory"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ReplayTool, HelpGoesToStandardOutput) {
  const TRunResult run = Run({"--help"});
  EXPECT_EQ(run.Code, 0);
  EXPECT_EQ(run.Out.rfind("Usage: tavlin-replay", 0), 0u);
  EXPECT_NE(run.Out.find("--delimiters EIGHT"), std::string::npos);
}

}  // namespace
}  // namespace tavlin::testing

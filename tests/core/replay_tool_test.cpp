// tavlin-replay from outside: the built program on small captures, its JSON and UTF-8 screens, and
// its answers to bad usage and unreadable files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/host_encoding.h"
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

// The ANSI emulation: the screen of cells as UTF-8 text, one line a row.

TEST_F(ReplayTool, AnsiPageWithCursorAddressingAndColours) {
  // A bulletin-board page: cleared, a coloured title placed by CUP, a 256-colour and a direct-colour
  // word, a line erased to its end, the cursor saved and restored, and a last row written at row 24.
  const std::string page =
      "\x1b[2J\x1b[H\x1b[1;33;44m  BBS  \x1b[0m\r\n"
      "\x1b[3;10H\x1b[38;5;196mred\x1b[m \x1b[48;2;0;128;0mgreen\x1b[0m"
      "\x1b[5;1Hxxxxxxxx\x1b[5;4H\x1b[K"
      "\0337\x1b[24;70Hbottom\0338!"  // ESC 7 and ESC 8, octal so the digit is not read as hex
      "\x1b[?25l\x1b]0;title\x07";
  const TRunResult run = Run({"--emulation", "ansi", Capture(page).string()});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Out, "  BBS\n\n         red green\n\nxxx!\n" + std::string(18, '\n') + std::string(69, ' ') +
                         "bottom\n");
  EXPECT_EQ(run.Err, "");
}

TEST_F(ReplayTool, AnsiDecodesTheHostEncodingNamed) {
  const std::u32string text = U"\x1b[2;3H中文 體臺\r\nok";
  const std::string screen = "\n  中文 體臺\nok\n";
  for (const char* name : {"gbk", "big5", "utf-8", "gb18030"}) {
    SCOPED_TRACE(name);
    const THostEncoding encoding = *ParseHostEncoding(name);
    std::string bytes;
    ASSERT_EQ(MakeHostEncoder(encoding)->Encode(text, bytes), 0u);
    const TRunResult run = Run({"--emulation", "ansi", "--encoding", name, Capture(bytes).string()});
    ASSERT_EQ(run.Code, 0) << run.Err;
    EXPECT_EQ(run.Out, screen);
  }
  // GB2312 is the default, and a lead byte left at the end shows as a replacement.
  std::string bytes;
  MakeHostEncoder(THostEncoding::Gb2312)->Encode(U"中文", bytes);
  EXPECT_EQ(Run({"--emulation", "ansi", Capture(bytes + "\xB0").string()}).Out, "中文\uFFFD\n");
  // HZ is decoded as a stream: the run's delimiters never show.
  bytes.clear();
  MakeHostEncoder(THostEncoding::Hz)->Encode(U"a中文b", bytes);
  EXPECT_EQ(Run({"--emulation", "ansi", "--encoding", "hz", Capture(bytes).string()}).Out, "a中文b\n");
}

TEST_F(ReplayTool, AnsiWideCharacterAtTheLastColumnWraps) {
  std::string bytes = std::string(79, 'a');
  MakeHostEncoder(THostEncoding::Utf8)->Encode(U"中z", bytes);
  const TRunResult run = Run({"--emulation", "ansi", "--encoding", "utf-8", Capture(bytes).string()});
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Out, std::string(79, 'a') + "\n中z\n");
  // With autowrap off it is not drawn, and the column is left as it was.
  const TRunResult off = Run({"--emulation", "ansi", "--encoding", "utf-8", "--size", "10x2",
                              Capture("\x1b[?7l" + std::string(9, 'b') + bytes.substr(79)).string()});
  EXPECT_EQ(off.Out, std::string(9, 'b') + "z\n");
}

TEST_F(ReplayTool, AnsiSizeSetsTheScreenAndHistoryKeepsWhatScrolledOff) {
  const std::string path = Capture("1234567890ABC\r\nline2\r\nline3\r\nline4").string();
  EXPECT_EQ(Run({"--emulation", "ansi", "--size", "10x2", path}).Out, "line3\nline4\n");
  EXPECT_EQ(Run({"--emulation", "ansi", "--size", "10X2", "--history", path}).Out,
            "1234567890\nABC\nline2\nline3\nline4\n")
      << "autowrap at the 10th column, then three lines scrolled off";
  EXPECT_EQ(Run({"--emulation", "ansi", path}).Out, "1234567890ABC\nline2\nline3\nline4\n") << "80x24";
  // The screen's last row is row 24 of the default size: a 25th line scrolls the first off.
  std::string rows;
  for (int i = 1; i <= 25; ++i) rows += std::to_string(i) + "\r\n";
  const std::string out = Run({"--emulation", "ansi", Capture(rows).string()}).Out;
  EXPECT_EQ(out.substr(0, 2), "3\n") << out;
  EXPECT_EQ(Run({"--emulation", "ansi", Capture("").string()}).Out, "");
}

TEST_F(ReplayTool, TavlinTakesItsOwnEncodingsByName) {
  const std::string path = Capture(kCapture).string();
  const std::string today = Run({path}).Out;
  EXPECT_EQ(Run({"--encoding", "gb2312", path}).Out, today);
  EXPECT_EQ(Run({"--encoding", "hz", "--emulation", "tavlin", path}).Out, today);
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
    ::testing::Values(
        TUsageCase{"UnknownOption", {"--bogus", "FILE"}, 2, "Usage: tavlin-replay"},
        TUsageCase{"ShortDelimiters", {"--delimiters", "~{~}", "FILE"}, 2, "8 bytes"},
        TUsageCase{"LongDelimiters", {"--delimiters", "~{~}     ", "FILE"}, 2, "8 bytes"},
        TUsageCase{"MissingDelimiters", {"--delimiters"}, 2, "Usage: tavlin-replay"},
        TUsageCase{"TwoFiles", {"FILE", "FILE"}, 2, "Usage: tavlin-replay"},
        TUsageCase{"UnknownEmulation", {"--emulation", "vt52", "FILE"}, 2, "unknown emulation"},
        TUsageCase{"MissingEmulation", {"--emulation"}, 2, "--emulation needs"},
        TUsageCase{"UnknownEncoding", {"--encoding", "koi8-r", "FILE"}, 2, "unknown encoding \"koi8-r\""},
        TUsageCase{"UnknownEncodingWithAnsi",
                   {"--emulation", "ansi", "--encoding", "latin1", "FILE"},
                   2,
                   "unknown encoding \"latin1\""},
        TUsageCase{"MissingEncoding", {"--encoding"}, 2, "--encoding needs"},
        TUsageCase{"TavlinWithGbk", {"--encoding", "gbk", "FILE"}, 2, "shows GB2312 and HZ only"},
        TUsageCase{"TavlinWithUtf8",
                   {"--emulation", "tavlin", "--encoding", "utf-8", "FILE"},
                   2,
                   "shows GB2312 and HZ only"},
        TUsageCase{"TavlinWithSize", {"--size", "80x24", "FILE"}, 2, "--size is for the ansi"},
        TUsageCase{"ZeroSize", {"--emulation", "ansi", "--size", "0x24", "FILE"}, 2, "COLSxROWS"},
        TUsageCase{"HugeSize", {"--emulation", "ansi", "--size", "80x1001", "FILE"}, 2, "COLSxROWS"},
        TUsageCase{"BadSize", {"--emulation", "ansi", "--size", "80", "FILE"}, 2, "COLSxROWS"},
        TUsageCase{"SignedSize", {"--emulation", "ansi", "--size", "+80x24", "FILE"}, 2, "COLSxROWS"},
        TUsageCase{"MissingSize", {"--emulation", "ansi", "--size"}, 2, "--size needs"},
        TUsageCase{"AnsiWithJson", {"--emulation", "ansi", "--json", "FILE"}, 2, "--json is for the tavlin"},
        TUsageCase{"AnsiWithCopy", {"--copy", "--emulation", "ansi", "FILE"}, 2, "--copy is for the tavlin"},
        TUsageCase{"AnsiWithNewline", {"--emulation", "ansi", "--newline", "FILE"}, 2, "--newline is for"},
        TUsageCase{"AnsiWithHzOn", {"--emulation", "ansi", "--hz-on", "FILE"}, 2, "--hz-on is for"},
        TUsageCase{"AnsiWithDelimiters",
                   {"--emulation", "ansi", "--delimiters", "~{~}    ", "FILE"},
                   2,
                   "--delimiters is for"},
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
  EXPECT_NE(run.Out.find("--emulation NAME"), std::string::npos);
  EXPECT_NE(run.Out.find("--size COLSxROWS"), std::string::npos);
  EXPECT_NE(run.Out.find("--encoding NAME"), std::string::npos);
}

}  // namespace
}  // namespace tavlin::testing

// tavlin-hz from outside: the built program on files, standard input and -o, its messages and exit
// statuses, and input long enough to cross its read buffer many times.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/processes.h"

namespace tavlin::testing {
namespace {

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Long outputs compared without printing them whole: the lengths and the first difference.
::testing::AssertionResult Same(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure() << actual.size() << " bytes where " << expected.size()
                                       << " were expected, the first difference at byte " << at;
}

class HzTool : public ::testing::Test {
 protected:
  fs::path File(const std::string& name, const std::string& bytes) {
    const fs::path path = Work / name;
    WriteFile(path, bytes);
    return path;
  }

  // Runs the built program on args; stdinBytes become its standard input, a file or a pipe.
  TRunResult Run(const std::vector<std::string>& args, const std::string& stdinBytes = "",
                 bool pipe = false) {
    std::vector<std::string> argv{(BinDir() / "tavlin-hz").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    if (pipe) return RunProgram(argv, {}, 30s, stdinBytes);
    WriteFile(Dir / "in", stdinBytes);
    return RunProgram(argv, {.Stdin = Dir / "in"});
  }

  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Work)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TTempDir Tmp{"hz"};
  const fs::path Dir = Tmp.Path(), Work = Tmp.Sub("work");
};

TEST_F(HzTool, TellsItsVersionAndHelp) {
  TRunResult run = Run({"--version"});
  EXPECT_EQ(run.Code, 0);
  EXPECT_EQ(run.Out, "tavlin-hz (Tavlin) " TAVLIN_VERSION "\n");
  run = Run({"--help"});
  EXPECT_EQ(run.Code, 0);
  EXPECT_NE(run.Out.find("tavlin-hz [--decode | --encode] [--errors strict|replace] [-o FILE] [FILE ...]\n"),
            std::string::npos);
  EXPECT_NE(run.Out.find("tavlin-hz --help | --version\n"), std::string::npos);
  for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS"})
    EXPECT_NE(("\n" + run.Out).find(std::string("\n") + section + "\n"), std::string::npos) << section;
  EXPECT_EQ(run.Err, "");
}

TEST_F(HzTool, RefusesBadUsageWithAHint) {
  struct TCase {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"-x", "a.hz"}, "unknown option -x"},
      {{"--errors"}, "--errors needs strict or replace"},
      {{"--errors", "loose"}, "--errors takes strict or replace, not \"loose\""},
      {{"--errors=loose"}, "--errors takes strict or replace, not \"loose\""},
      {{"-o"}, "-o needs a file name"},
      {{"--decode", "--encode"}, "--decode and --encode exclude each other"},
  };
  for (const TCase& c : cases) {
    const TRunResult run = Run(c.Args, "abc");
    EXPECT_EQ(run.Code, 2) << c.Args[0];
    EXPECT_EQ(run.Err, "tavlin-hz: " + c.Message + "\nTry 'tavlin-hz --help' for more information.\n");
    EXPECT_EQ(run.Out, "");
  }
}

TEST_F(HzTool, ConvertsStandardInputBothWays) {
  TRunResult run = Run({}, "HZ ~{VPND~} text~\nmore\n");
  EXPECT_EQ(run.Code, 0);
  EXPECT_EQ(run.Out, "HZ 中文 textmore\n");
  run = Run({"--decode", "-"}, "~{0!~}");
  EXPECT_EQ(run.Out, "啊");
  run = Run({"--encode", "--errors=strict"}, "HZ 中文 a~b\n");
  EXPECT_EQ(run.Code, 0);
  EXPECT_EQ(run.Out, "HZ ~{VPND~} a~~b\n");
  EXPECT_EQ(run.Err, "");
}

// Each file starts in ASCII mode and ends on its own: a run left open, or a "~" at the very end,
// does not reach into the next file; standard input takes its place among them as "-".
TEST_F(HzTool, ConvertsEachFileAsAStreamOfItsOwn) {
  const fs::path open = File("open.hz", "~{0!"), plain = File("plain.hz", "0!\n");
  TRunResult run = Run({open.string(), "-", plain.string()}, "~{ND~}");
  EXPECT_EQ(run.Code, 0);
  EXPECT_EQ(run.Out, "啊文0!\n");

  const fs::path cut = File("cut.hz", "x~"), rest = File("rest.hz", "~y");
  run = Run({cut.string(), rest.string()});
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(run.Out, "x");
  EXPECT_EQ(run.Err, "tavlin-hz: " + cut.string() + ": byte 1: \"~\" at the end of the input\n");

  run = Run({"--encode", File("a.txt", "中").string(), File("b.txt", "文").string()});
  EXPECT_EQ(run.Out, "~{VP~}~{ND~}");
}

// Strict stops at the first bad byte: what came before it is written, the offset counts from the
// start of that file, later files are not touched. Replace goes on.
TEST_F(HzTool, StrictStopsAtTheFirstBadByteReplaceGoesOn) {
  const std::string before(100000, 'a');
  const fs::path bad = File("bad.hz", before + "~{0!\n~}tail"), good = File("good.hz", "fine");
  TRunResult run = Run({good.string(), bad.string(), good.string()});
  EXPECT_EQ(run.Code, 1);
  EXPECT_TRUE(Same(run.Out, "fine" + before + "啊"));
  EXPECT_EQ(run.Err, "tavlin-hz: " + bad.string() +
                         ": byte 100004: bytes 0x0A 0x7E '~' are no GB2312 "
                         "character (a newline in GB mode: a \"~}\" missing before it?)\n");

  run = Run({"--errors", "replace", bad.string()});
  EXPECT_EQ(run.Code, 0);
  EXPECT_TRUE(Same(run.Out, before + "啊\xEF\xBF\xBDtail"));
  EXPECT_EQ(run.Err, "");

  run = Run({"--encode"}, "ab中\xE2\x82\xAC文");
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(run.Out, "ab~{VP~}");
  EXPECT_EQ(run.Err, "tavlin-hz: standard input: byte 5: U+20AC has no GB2312 form\n");
  run = Run({"--encode", "--errors", "replace"}, "ab中\xE2\x82\xAC文\xFF");
  EXPECT_EQ(run.Code, 0);
  EXPECT_EQ(run.Out, "ab~{VP~}?~{ND~}?");
}

TEST_F(HzTool, NamesFilesItCannotReadAndConvertsTheRest) {
  const fs::path missing = Work / "missing.hz", folder = Work / "folder";
  fs::create_directories(folder);
  const fs::path good = File("good.hz", "~{0!~}");
  const TRunResult run = Run({missing.string(), good.string(), folder.string()});
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(run.Out, "啊");
  EXPECT_EQ(run.Err, "tavlin-hz: " + missing.string() +
                         ": No such file or directory\n"
                         "tavlin-hz: " +
                         folder.string() + ": Is a directory\n");
}

TEST_F(HzTool, WritesTheOutputFileOnlyWhenAllWentWell) {
  const fs::path in = File("in.hz", "~{0!~}\n"), out = Work / "out.txt";
  TRunResult run = Run({"-o", out.string(), in.string()});
  EXPECT_EQ(run.Code, 0);
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(ReadFile(out), "啊\n");
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(fs::status(out).permissions(), static_cast<fs::perms>(0666 & ~mask));

  // After a conversion error, and after a file that could not be read, the old file stays as it
  // was, its permissions too, and no temporary file is left beside it.
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  run = Run({"-o" + out.string(), File("bad.hz", "~x").string()});
  EXPECT_EQ(run.Code, 1);
  EXPECT_NE(run.Err.find("byte 0:"), std::string::npos);
  run = Run({"-o", out.string(), in.string(), (Work / "missing.hz").string()});
  EXPECT_EQ(run.Code, 1);
  EXPECT_EQ(ReadFile(out), "啊\n");
  EXPECT_EQ(WorkFiles(), (std::vector<std::string>{"bad.hz", "in.hz", "out.txt"}));

  // A replaced file keeps its permissions.
  run = Run({"--encode", "-o", out.string()}, "文");
  EXPECT_EQ(run.Code, 0);
  EXPECT_EQ(ReadFile(out), "~{ND~}");
  EXPECT_EQ(fs::status(out).permissions(), static_cast<fs::perms>(0640));
}

TEST_F(HzTool, OutputFileMayBeItsOwnInput) {
  const fs::path file = File("both.hz", Repeat("~{0!~}x", 30000));
  const TRunResult run = Run({"-o", file.string(), file.string()});
  EXPECT_EQ(run.Code, 0);
  EXPECT_TRUE(Same(ReadFile(file), Repeat("啊x", 30000)));
}

TEST_F(HzTool, NamesAnOutputItCannotWrite) {
  const fs::path plain = File("plain", "x");
  struct TCase {
    std::string Path, Reason;
  } cases[] = {
      {(Work / "no-such-folder" / "out.txt").string(), "No such file or directory"},
      {(plain / "out.txt").string(), "Not a directory"},
      {"/dev/full", "No space left on device"},
  };
  for (const TCase& c : cases) {
    const TRunResult run = Run({"-o", c.Path}, "~{0!~}");
    EXPECT_EQ(run.Code, 1) << c.Path;
    EXPECT_EQ(run.Err, "tavlin-hz: " + c.Path + ": " + c.Reason + "\n");
  }
  EXPECT_EQ(Run({"-o", "/dev/null"}, "~{0!~}").Code, 0);
}

// The program reads in pieces: units cut by a piece's end, at every place a unit can be cut (the
// 7- and 5-byte patterns fall on each piece boundary at another phase), come out whole, from a
// file and from a pipe.
TEST_F(HzTool, StreamsAcrossItsReadBuffer) {
  const fs::path hz = File("long.hz", Repeat("x~{0!~}", 50000));
  TRunResult run = Run({hz.string()});
  EXPECT_EQ(run.Code, 0);
  EXPECT_TRUE(Same(run.Out, Repeat("x啊", 50000)));
  run = Run({"-"}, Repeat("x~{0!~}", 50000), true);
  EXPECT_EQ(run.Code, 0);
  EXPECT_TRUE(Same(run.Out, Repeat("x啊", 50000)));

  const fs::path utf8 = File("long.txt", Repeat("xy中", 60000));
  run = Run({"--encode", utf8.string()});
  EXPECT_EQ(run.Code, 0);
  EXPECT_TRUE(Same(run.Out, Repeat("xy~{VP~}", 60000)));
  run = Run({"--encode"}, Repeat("xy中", 60000), true);
  EXPECT_TRUE(Same(run.Out, Repeat("xy~{VP~}", 60000)));
}

}  // namespace
}  // namespace tavlin::testing

// Files of the installation that are missing: the help document beside the program, a sample
// capture given to tavlin-replay, the demo host beside tavlin. Each gives a clear message and no
// hang or crash. The program is copied into a folder of its own, which is its installation.
#include <gtest/gtest.h>

#include "tests/support/desktop.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"
#include "tests/support/pty.h"
#include "tests/support/tavlin_run.h"

namespace tavlin::testing {
namespace {

enum class THelp { Present, Missing, FolderInItsPlace };

class HelpTopics : public ::testing::TestWithParam<THelp> {};

TEST_P(HelpTopics, ShowTheDocumentOrSayWhyNot) {
  TDesktop x;
  if (!x.Start()) GTEST_SKIP() << "no Xvfb: " << x.Error();
  TTempDir tmp("help-missing");
  const fs::path install = tmp.Sub("bin");
  fs::copy_file(BinDir() / "tavlin", install / "tavlin");
  if (GetParam() == THelp::Present)
    fs::copy_file(BinDir() / "tavlin-help.html", install / "tavlin-help.html");
  if (GetParam() == THelp::FolderInItsPlace) fs::create_directory(install / "tavlin-help.html");
  TPty pty;
  TTavlinRun run(x, tmp.Sub("work"), pty.SlavePath(), {.Program = install / "tavlin"});
  ASSERT_TRUE(run.WaitMainWindow()) << run.Errors();
  x.Key("alt+h");
  x.Key("t");
  if (GetParam() == THelp::Present) {
    EXPECT_TRUE(x.WaitWindow("Tavlin Help", milliseconds(10000)));
  } else {
    // The message box (caption "Help") names the file and the reason; no empty viewer opens.
    EXPECT_TRUE(x.WaitWindow("Help", milliseconds(10000))) << "no message about the missing help";
    EXPECT_FALSE(x.WaitWindow("Tavlin Help", milliseconds(300)));
    x.Key("Return");
    EXPECT_TRUE(x.WaitWindowGone("Help", milliseconds(10000)));
  }
  EXPECT_EQ(run.Quit(), 0) << run.Errors();
}

INSTANTIATE_TEST_SUITE_P(Document, HelpTopics,
                         ::testing::Values(THelp::Present, THelp::Missing, THelp::FolderInItsPlace),
                         [](const auto& info) {
                           switch (info.param) {
                             case THelp::Present: return "Present";
                             case THelp::Missing: return "Missing";
                             default: return "FolderInItsPlace";
                           }
                         });

TEST(MissingSample, ReplaySaysWhichFileAndWhy) {
  TTempDir tmp("sample-missing");
  struct TCase {
    fs::path File;
    std::string Reason;
  };
  fs::create_directory(tmp / "welcome.hz");
  for (const TCase& c : {TCase{tmp / "missing.hz", "No such file or directory"},
                         TCase{tmp / "welcome.hz", "Is a directory"}}) {
    const TRunResult r = RunProgram({(BinDir() / "tavlin-replay").string(), c.File.string()});
    EXPECT_EQ(r.Code, 1) << c.File;
    EXPECT_EQ(r.Out, "");
    EXPECT_NE(r.Err.find(c.File.string()), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << r.Err;
  }
  // The sample that is installed replays.
  const TRunResult ok = RunProgram(
      {(BinDir() / "tavlin-replay").string(), (SourceDir() / "resources/samples/welcome.hz").string()});
  EXPECT_EQ(ok.Code, 0) << ok.Err;
  EXPECT_FALSE(ok.Out.empty());
}

TEST(MissingDemoHost, DemoSaysItCannotStartTheHost) {
  TTempDir tmp("demo-missing");
  const fs::path install = tmp.Sub("bin");
  fs::copy_file(BinDir() / "tavlin", install / "tavlin");
  const TRunResult r = RunProgram({(install / "tavlin").string(), "--demo"},
                                  {.Cwd = tmp.Sub("work"), .Env = {"QT_QPA_PLATFORM=offscreen"}});
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("tavlin-hostsim"), std::string::npos) << r.Err;
}

}  // namespace
}  // namespace tavlin::testing

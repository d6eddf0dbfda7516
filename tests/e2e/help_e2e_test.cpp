// Help Topics and About, reached as a mouse user reaches the Help menu at the right end of the bar.
#include <algorithm>
#include <filesystem>
#include <map>
#include <tuple>

#include "tests/e2e/tavlin_session.h"

namespace tavlin::testing {
namespace {

using THelpE2E = TTavlinSession;

// Pixels of the picture that are not its most common colour: some text is shown.
int Ink(const TImage& shot) {
  std::map<std::tuple<int, int, int>, int> counts;
  for (const TRgb& p : shot.Pixels) ++counts[{p.R, p.G, p.B}];
  int most = 0;
  for (const auto& [colour, n] : counts) most = std::max(most, n);
  return static_cast<int>(shot.Pixels.size()) - most;
}

TEST_F(THelpE2E, TopicsShowsTheHelpDocumentAndAboutClosesWithOk) {
  ChooseHelp("t");
  const unsigned long help = WaitDialog("Tavlin Help");
  ASSERT_NE(help, 0u);
  TImage page;
  EXPECT_TRUE(WaitUntil(
      [&] {
        page = Desktop.Shot(help, Dir() + "/help.ppm");
        return !page.Empty() && Ink(page) > page.Width * 10;
      },
      Patience))
      << "the help window shows no text";
  // With no window manager the help window lies over the terminal's menu bar: move it aside.
  ASSERT_TRUE(
      Desktop.Xdo({"windowmove", "--sync", std::to_string(help), std::to_string(MainWidth + 10), "0"}))
      << Desktop.Error();

  ChooseHelp("a");
  ASSERT_NE(WaitDialog("About Tavlin"), 0u);
  ASSERT_TRUE(Desktop.Key("Return"));
  WaitDialogGone("About Tavlin");
  EXPECT_TRUE(Terminal().Running());
  // Neither sends anything to the line.
  EXPECT_EQ(HostRecord(), "ATZ\r");
}

// tavlin run from a folder without its help document beside it.
class TMissingHelpE2E : public TTavlinSession {
 protected:
  void BeforeTerminal() override {
    const std::string alone = Dir() + "/alone";
    std::filesystem::create_directories(alone);
    std::error_code ec;
    std::filesystem::copy_file(BinDir() / "tavlin", alone + "/tavlin", ec);
    ASSERT_FALSE(ec) << ec.message();
    std::filesystem::permissions(alone + "/tavlin", std::filesystem::perms::owner_all);
    TerminalProgram = alone + "/tavlin";
  }
};

TEST_F(TMissingHelpE2E, TopicsWithoutTheHelpFileSaysSoAndTheTerminalGoesOn) {
  ChooseHelp("t");
  ASSERT_NE(WaitDialog("Help"), 0u) << "no message about the missing help file";
  EXPECT_FALSE(Desktop.FindWindow("Tavlin Help"));
  ASSERT_TRUE(Desktop.Key("Return"));
  WaitDialogGone("Help");
  EXPECT_TRUE(Terminal().Running());
  ChooseMenu("alt+c", "i");
  EXPECT_TRUE(WaitRecordEndsWith("ATZ\rATZ\r")) << "the terminal did not go on";
}

}  // namespace
}  // namespace tavlin::testing

// The terminal font as a user has it: the window's cells are those of the terminal's own face
// whatever substitutes a desktop's fonts offer for other names, and the size keys change the cell
// at once, the window keeping its columns and rows.
#include <signal.h>

#include <filesystem>

#include "tests/e2e/tavlin_session.h"

namespace tavlin::testing {
namespace {

// Liberation Mono at 14 pixels, the terminal's first face: an advance of 8, an ascent of 12 and a
// descent of 4, and the line box's 4 pixels.
constexpr int TerminalCellWidth = 8, TerminalCellHeight = 20;
constexpr int ViewRows = 30;  // the view at creation
constexpr int GreetingPairs = 60;

// Without and with Debian's fonts-urw-base35, whose Nimbus Mono PS fontconfig gives for "Courier":
// taken for the terminal it made cells of 8 x 23 with small glyphs, and the view was no whole
// number of rows.
class TFontE2E : public TTavlinSession, public ::testing::WithParamInterface<bool> {
 protected:
  TFontE2E() {
    if (GetParam()) Desktop.ExtraFontFolders = {UrwFontFolder};
  }
  void SetUp() override {
    if (GetParam() && !fs::is_directory(UrwFontFolder))
      GTEST_SKIP() << UrwFontFolder << " is missing: scripts/setup installs fonts-urw-base35";
    TTavlinSession::SetUp();
  }
};

TEST_P(TFontE2E, TheCellsAreTheTerminalFontsWhateverSubstitutesTheDesktopHas) {
  if (GetParam()) {
    // The substitute is there to be taken: fontconfig gives it for the classic name.
    const TRunResult match = RunProgram({"fc-match", "Courier"}, {.Env = Desktop.ClientEnv()});
    ASSERT_NE(match.Out.find("Nimbus Mono PS"), std::string::npos) << match.Out << match.Err;
  }
  EXPECT_EQ(Cells.CharWidth, TerminalCellWidth);
  EXPECT_EQ(Cells.CharHeight, TerminalCellHeight);
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  WaitPicture("greeting", {}, [&](const TScreenModel& model, const TImage& shot) {
    return GlyphProblems(model, shot, Cells, GreetingPairs);
  });
}

INSTANTIATE_TEST_SUITE_P(Fonts, TFontE2E, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("WithUrwFonts") : std::string("SuiteFonts");
                         });

using TFontSizeE2E = TTavlinSession;

// Ctrl++ and Ctrl+- make the cell a size larger and smaller at once, the window keeping its 80
// columns and 30 rows in whole cells; Ctrl+0 puts it back. None of the keys reaches the host.
TEST_F(TFontSizeE2E, SizeKeysChangeTheCellAtOnceAndCtrl0PutsItBack) {
  const std::string recordBefore = HostRecord();
  auto waitCell = [&](const std::string& label, auto wanted) {
    TCellGeometry now;
    std::string why;
    const bool seen = WaitUntil(
        [&] {
          if (!MeasureView(Shot(label), ViewRows, now, why)) return false;
          return wanted(now);
        },
        Patience);
    EXPECT_TRUE(seen) << label << ": "
                      << (why.empty() ? "the cell is " + std::to_string(now.CharWidth) + " x " +
                                            std::to_string(now.CharHeight)
                                      : why);
    return now;
  };
  FocusMain();
  ASSERT_TRUE(Desktop.Key("ctrl+plus")) << Desktop.Error();
  const TCellGeometry larger = waitCell("larger", [&](const TCellGeometry& g) {
    return g.CharWidth > Cells.CharWidth && g.CharHeight > Cells.CharHeight;
  });
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(Desktop.Key("ctrl+minus")) << Desktop.Error();
  ASSERT_TRUE(Desktop.Key("ctrl+minus")) << Desktop.Error();
  waitCell("smaller", [&](const TCellGeometry& g) {
    return g.CharWidth < Cells.CharWidth && g.CharHeight < Cells.CharHeight;
  });
  ASSERT_TRUE(Desktop.Key("ctrl+0")) << Desktop.Error();
  waitCell("as chosen", [&](const TCellGeometry& g) {
    return g.CharWidth == Cells.CharWidth && g.CharHeight == Cells.CharHeight;
  });
  EXPECT_EQ(HostRecord(), recordBefore);

  // The host's screen in the larger cells: every glyph in its place.
  ASSERT_TRUE(Desktop.Key("ctrl+plus")) << Desktop.Error();
  Cells = waitCell("larger again", [&](const TCellGeometry& g) { return g.CharWidth == larger.CharWidth; });
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  WaitPicture("greeting larger", {}, [&](const TScreenModel& model, const TImage& shot) {
    return GlyphProblems(model, shot, Cells, GreetingPairs);
  });
}

// Screen > Font ...: the face and size typed into the dialog take effect at once, the window
// keeping its columns and rows, and are saved.
TEST_F(TFontSizeE2E, TheFontDialogsChoiceTakesEffectAtOnceAndIsSaved) {
  ChooseMenu("alt+s", "n");
  ASSERT_NE(WaitDialog("Font"), 0u);
  // The family's field has the focus with its text selected; the size is two fields on.
  ASSERT_TRUE(Desktop.Key("ctrl+a")) << Desktop.Error();
  ASSERT_TRUE(Desktop.Type("DejaVu Sans Mono")) << Desktop.Error();
  for (const char* key : {"Tab", "Tab", "ctrl+a"}) ASSERT_TRUE(Desktop.Key(key)) << Desktop.Error();
  ASSERT_TRUE(Desktop.Type("12")) << Desktop.Error();  // points: 16 pixels on the 96 dpi screen
  ASSERT_TRUE(Desktop.Key("Return")) << Desktop.Error();
  WaitDialogGone("Font");
  // DejaVu Sans Mono at 16 pixels: an advance of 10, an ascent of 15 and a descent of 4.
  TCellGeometry now;
  std::string why;
  EXPECT_TRUE(WaitUntil([&] { return MeasureView(Shot("dejavu"), ViewRows, now, why); }, Patience)) << why;
  EXPECT_EQ(now.CharWidth, 10);
  EXPECT_EQ(now.CharHeight, 23);
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  Cells = now;
  WaitPicture("greeting", {}, [&](const TScreenModel& model, const TImage& shot) {
    return GlyphProblems(model, shot, Cells, GreetingPairs);
  });
  ASSERT_EQ(::kill(Terminal().Pid(), SIGTERM), 0);
  ASSERT_TRUE(Terminal().Wait(Patience)) << "tavlin did not end";
  const std::string ini = ReadFile(Dir() + "/Tavlin.ini");
  EXPECT_EQ(IniValue(ini, "Terminal Setting", "Font"), "DejaVu Sans Mono,16") << ini;
}

}  // namespace
}  // namespace tavlin::testing

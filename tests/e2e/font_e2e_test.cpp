// The terminal font as a user has it: the window's cells are those of the terminal's own face
// whatever substitutes a desktop's fonts offer for other names, and the size keys change the cell
// at once, the window keeping its columns and rows.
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

}  // namespace
}  // namespace tavlin::testing

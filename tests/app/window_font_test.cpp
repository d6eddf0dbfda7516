// The terminal font on the recording window layer: the saved choice is given to the window layer
// before its window is made, Font ... saves a new one, and the size keys change the cell for the
// run; each time the cell, the scroller's units and the caret follow at once.
#include <fstream>

#include "app/term_window_view.h"
#include "platform/accelerators.h"
#include "platform/testing/recording_status_line.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

// The font dialog alone: it answers with the choice it is given, or cancels.
class TFontDialogHost final : public IDialogHost {
 public:
  std::optional<std::pair<std::string, int>> Answer;
  std::vector<std::pair<std::string, int>> Offered;  // what the dialog was opened at
  bool ExecDialog(const TDialogTemplate&, TTransferRecord&) override { return false; }
  bool RunFileDialog(const TFileDialogRequest&, std::string&) override { return false; }
  void ShowHelp(std::string_view) override {}
  std::unique_ptr<IProgress> OpenProgress(std::string_view, std::string_view, uint64_t) override {
    return {};
  }
  bool ChooseFont(std::string& family, int& pixelSize) override {
    Offered.emplace_back(family, pixelSize);
    if (!Answer) return false;
    std::tie(family, pixelSize) = *Answer;
    return true;
  }
};

class FontTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A face measures half its size across and its size plus two down.
    // A face measures half its size across and its size plus two down; "No Such Face" is not
    // there, and the window layer takes its own.
    Host.OnTerminalFont = [this](const std::string& family, int size) {
      const int px = size > 0 ? size : 14;
      const bool known = !family.empty() && family != "No Such Face";
      Host.Fonts = {TLogFont{px + 2, px / 2, 400, true, known ? family : "Liberation Mono", px}};
    };
  }
  void Start(const std::string& ini = {}) {
    if (!ini.empty()) std::ofstream(Dir.Path / "Tavlin.ini") << ini;
    TTermWindowDeps deps{Host, Comm, Clock, Box, Bell, Settings, &Dialogs};
    deps.Warn = [this](const std::string& text) { Warned.push_back(text); };
    Window = std::make_unique<TTermWindow>(deps, Modes, TermCaption);
    Host.Create();
    Host.Send(WM_SIZE, SIZE_RESTORED, MakeLong(640, 480));
    Host.Send(WM_SETFOCUS);
    View().LoopRunning = true;
  }
  // The cell now, and the scroller's units, which must be the same.
  std::pair<int, int> Cell() {
    EXPECT_EQ(View().Scroller.XUnit, View().CharWidth);
    EXPECT_EQ(View().Scroller.YUnit, View().CharHeight);
    return {View().CharWidth, View().CharHeight};
  }
  std::string Ini() {
    std::ifstream in(Dir.Path / "Tavlin.ini");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  TFontDialogHost Dialogs;
  std::vector<std::string> Warned;
};

TEST_F(FontTest, TheSavedFontIsGivenToTheWindowLayerBeforeItsWindowIsMade) {
  Start("[Terminal Setting]\nFont=DejaVu Sans Mono,18\n");
  ASSERT_FALSE(Host.TerminalFonts.empty());
  EXPECT_EQ(Host.TerminalFonts.front(), std::make_pair(std::string("DejaVu Sans Mono"), 18));
  EXPECT_EQ(Cell(), std::make_pair(9, 24));
  EXPECT_EQ(View().FontInfo.FaceName, "DejaVu Sans Mono");
}

TEST_F(FontTest, ASavedFaceTheMachineLacksIsToldAndKept) {
  Start("[Terminal Setting]\nFont=No Such Face,16\n");
  EXPECT_EQ(View().FontInfo.FaceName, "Liberation Mono");
  EXPECT_EQ(Cell(), std::make_pair(8, 22));
  ASSERT_EQ(Warned.size(), 1u);
  EXPECT_EQ(Warned[0], "the font \"No Such Face\" is not a fixed-pitch face here; Liberation Mono is used");
  // The choice stays in the file for the machine that has the face.
  Window->Destroy();
  EXPECT_NE(Ini().find("Font=No Such Face,16"), std::string::npos) << Ini();
}

TEST_F(FontTest, WithoutAFontKeyTheWindowLayerChoosesAndNoneIsSaved) {
  Start();
  EXPECT_EQ(Host.TerminalFonts.front(), std::make_pair(std::string(), 0));
  EXPECT_EQ(Cell(), std::make_pair(7, 20));
  EXPECT_TRUE(Warned.empty());
  Window->Destroy();
  EXPECT_EQ(Ini().find("Font="), std::string::npos) << Ini();
}

TEST_F(FontTest, SizeKeysStepTheCellForTheRunAndCtrl0GoesBackToTheChosenSize) {
  Start("[Terminal Setting]\nFont=Liberation Mono,14\n");
  struct TStep {
    int Command;
    int Size;  // the size then in use
  };
  const std::vector<TStep> steps = {
      {CM_FONTLARGER, 16}, {CM_FONTLARGER, 18},  {CM_FONTSMALLER, 16},
      {CM_FONTRESET, 14},  {CM_FONTSMALLER, 12}, {CM_FONTRESET, 14},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(std::to_string(s.Command) + " to " + std::to_string(s.Size));
    Host.Clear();
    Command(s.Command);
    EXPECT_EQ(Host.TerminalFonts.back(), std::make_pair(std::string("Liberation Mono"), s.Size));
    EXPECT_EQ(Cell(), std::make_pair(s.Size / 2, s.Size + 6));
    // Drawn again at once, and the caret in the new cell's shape.
    EXPECT_GE(Host.Count("UpdateWindow"), 1);
    EXPECT_EQ(Host.CaretWidth, s.Size / 2);
  }
  // The steps last for the run: the saved size is the chosen one.
  Command(CM_FONTLARGER);
  Window->Destroy();
  EXPECT_NE(Ini().find("Font=Liberation Mono,14"), std::string::npos) << Ini();
}

TEST_F(FontTest, SizeStepsStopAtEitherEndAndOneStepBackAlwaysShows) {
  Start("[Terminal Setting]\nFont=Liberation Mono,70\n");
  Command(CM_FONTLARGER);
  EXPECT_EQ(Host.TerminalFonts.back().second, 72);
  const std::size_t calls = Host.TerminalFonts.size();
  Command(CM_FONTLARGER);  // no larger: nothing changes
  EXPECT_EQ(Host.TerminalFonts.size(), calls);
  Command(CM_FONTSMALLER);
  EXPECT_EQ(Host.TerminalFonts.back().second, 70);
  Command(CM_FONTRESET);  // already as chosen: nothing to do
  EXPECT_EQ(Host.TerminalFonts.size(), calls + 1);
}

TEST_F(FontTest, TheFontCommandSavesTheChoiceAndCancelChangesNothing) {
  Start();
  Command(CM_FONT);  // cancelled
  ASSERT_EQ(Dialogs.Offered.size(), 1u);
  EXPECT_EQ(Dialogs.Offered[0], std::make_pair(std::string("Liberation Mono"), 14));
  EXPECT_EQ(Host.TerminalFonts.size(), 1u);
  Dialogs.Answer = std::make_pair(std::string("DejaVu Sans Mono"), 20);
  Command(CM_FONTLARGER);  // a step first: the dialog's choice replaces it
  Command(CM_FONT);
  EXPECT_EQ(Dialogs.Offered[1], std::make_pair(std::string("Liberation Mono"), 16));
  EXPECT_EQ(Host.TerminalFonts.back(), std::make_pair(std::string("DejaVu Sans Mono"), 20));
  EXPECT_EQ(Cell(), std::make_pair(10, 26));
  Window->Destroy();
  EXPECT_NE(Ini().find("Font=DejaVu Sans Mono,20"), std::string::npos) << Ini();
}

// The keys of the size steps, "+" with and without Shift (Ctrl+= on most keyboards); without Ctrl
// they type as before, and Ctrl with a letter keeps its control code.
TEST_F(FontTest, TheSizeKeysAreAcceleratorsAndTheLineGetsNothingOfThem) {
  Start();
  const auto& table = Host.Accelerators;
  EXPECT_EQ(FindAccelerator(table, VK_OEM_PLUS, true, false), CM_FONTLARGER);
  EXPECT_EQ(FindAccelerator(table, VK_OEM_PLUS, true, true), CM_FONTLARGER);
  EXPECT_EQ(FindAccelerator(table, VK_OEM_MINUS, true, false), CM_FONTSMALLER);
  EXPECT_EQ(FindAccelerator(table, '0', true, false), CM_FONTRESET);
  EXPECT_EQ(FindAccelerator(table, VK_OEM_PLUS, false, false), 0);  // "=" types
  EXPECT_EQ(FindAccelerator(table, 'A', true, false), 0);
}

}  // namespace
}  // namespace tavlin::testing

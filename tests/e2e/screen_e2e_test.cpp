// What the user sees and keeps of the host's HZ screen: the glyphs in the window, the screen redrawn
// under changed delimiters, and the screen saved to a file.
#include <filesystem>

#include "tests/e2e/tavlin_session.h"

namespace tavlin::testing {
namespace {

using TScreenE2E = TTavlinSession;

// The host's greeting holds far more GB2312 characters than this in the first view.
constexpr int GreetingPairs = 60;

TEST_F(TScreenE2E, ReceivedHzScreenShowsChineseGlyphsInItsCells) {
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  WaitPicture("greeting", {}, [&](const TScreenModel& model, const TImage& shot) {
    return GlyphProblems(model, shot, Cells, GreetingPairs);
  });
}

TEST_F(TScreenE2E, ChangedDelimitersRedrawTheScreenAndResetPutsItBack) {
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  const TReplayOptions defaults;
  TScreenModel original;
  const TImage originalShot =
      WaitPicture("greeting", defaults, [&](const TScreenModel& model, const TImage& shot) {
        original = model;
        return GlyphProblems(model, shot, Cells, GreetingPairs);
      });
  ASSERT_FALSE(HasFailure());

  // HZ delimiter > Change HZ delimiter ...: the " Display as " row becomes "[[" and "]]". The edits'
  // tab order is 101, 102, 105, 106 (the front boxes), then 103, 104, 107, 108; Tab selects a box's
  // character, so typing replaces it.
  ChooseMenu("alt+s", "c", 1);
  ASSERT_NE(WaitDialog("HZ Delimiter"), 0u);
  for (const char* key : {"Tab", "Tab", "bracketleft", "Tab", "bracketleft", "Tab", "Tab", "Tab",
                          "bracketright", "Tab", "bracketright", "Return"})
    ASSERT_TRUE(Desktop.Key(key)) << Desktop.Error();
  WaitDialogGone("HZ Delimiter");

  TReplayOptions brackets;
  brackets.Delimiters = "~{~}[[]]";
  TScreenModel changed;
  const TImage changedShot =
      WaitPicture("brackets", brackets, [&](const TScreenModel& model, const TImage& shot) {
        changed = model;
        return RedrawProblems(original, originalShot, model, shot, Cells);
      });
  // Where the received "~{" stood, "[[" is drawn now.
  EXPECT_NE(changed.Lines[3].Display.find("[["), std::string::npos);

  // HZ delimiter > Reset HZ delimiter: back to blanks in the delimiters' places.
  ChooseMenu("alt+s", "r", 1);
  WaitPicture("reset", defaults, [&](const TScreenModel& model, const TImage& shot) {
    return RedrawProblems(changed, changedShot, model, shot, Cells);
  });
}

TEST_F(TScreenE2E, ScreenSaveWritesTheSixtyLinesAsReceived) {
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  TScreenModel shown;
  WaitPicture("greeting", {}, [&](const TScreenModel& model, const TImage& shot) {
    shown = model;
    return GlyphProblems(model, shot, Cells, GreetingPairs);
  });
  ASSERT_FALSE(HasFailure());

  // The name keeps its case and its blank: on Linux another spelling is another file.
  const std::string path = Dir() + "/Saved Screen.txt";
  ChooseMenu("alt+s", "s");
  ASSERT_NE(WaitDialog("File Save As"), 0u);
  ASSERT_TRUE(Desktop.Type(path)) << Desktop.Error();
  ASSERT_TRUE(Desktop.Key("Return"));
  WaitDialogGone("File Save As");
  const std::string expected = shown.SavedForm();
  ASSERT_TRUE(WaitUntil([&] { return ReadFile(path).size() >= expected.size(); }, Patience))
      << "no screen file at " << path;
  const std::string saved = ReadFile(path);
  EXPECT_EQ(saved, expected);
  // As received: 7-bit HZ with its delimiters, 60 lines each ending in CR LF.
  size_t lines = 0;
  for (size_t at = saved.find("\r\n"); at != std::string::npos; at = saved.find("\r\n", at + 2)) ++lines;
  EXPECT_EQ(lines, 60u);
  EXPECT_TRUE(
      std::all_of(saved.begin(), saved.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
  EXPECT_NE(saved.find("Tavlin HZ Host"), std::string::npos);
  EXPECT_NE(saved.find("~{"), std::string::npos);

  // The next save offers the last path again: Enter alone writes it anew.
  std::filesystem::remove(path);
  ChooseMenu("alt+s", "s");
  ASSERT_NE(WaitDialog("File Save As"), 0u);
  ASSERT_TRUE(Desktop.Key("Return"));
  WaitDialogGone("File Save As");
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(path) == expected; }, Patience))
      << "the offered path was not saved";

  // A name typed without an extension takes the last save's.
  ChooseMenu("alt+s", "s");
  ASSERT_NE(WaitDialog("File Save As"), 0u);
  ASSERT_TRUE(Desktop.Key("ctrl+a"));
  ASSERT_TRUE(Desktop.Type(Dir() + "/second"));
  ASSERT_TRUE(Desktop.Key("Return"));
  WaitDialogGone("File Save As");
  EXPECT_TRUE(WaitUntil([&] { return ReadFile(Dir() + "/second.txt") == expected; }, Patience))
      << "no second.txt in " << Dir();
  EXPECT_FALSE(std::filesystem::exists(Dir() + "/second"));
}

TEST_F(TScreenE2E, ScreenSaveThatCannotWriteSaysSoAndTheTerminalGoesOn) {
  // A name that leads nowhere: a link into a folder that is not there, which no one, root included,
  // can create a file through.
  const std::string path = Dir() + "/nowhere.txt";
  std::filesystem::create_symlink(Dir() + "/no such folder/screen.txt", path);
  ChooseMenu("alt+s", "s");
  ASSERT_NE(WaitDialog("File Save As"), 0u);
  ASSERT_TRUE(Desktop.Type(path));
  ASSERT_TRUE(Desktop.Key("Return"));
  WaitDialogGone("File Save As");
  const unsigned long box = WaitDialog("Message");
  ASSERT_NE(box, 0u) << "no message about the failed save";
  Desktop.Shot(box, Dir() + "/message.ppm");
  ASSERT_TRUE(Desktop.Key("Return"));
  WaitDialogGone("Message");
  EXPECT_TRUE(Terminal().Running());
  ChooseMenu("alt+c", "i");
  EXPECT_TRUE(WaitRecordEndsWith("ATZ\rATZ\r")) << "the terminal did not go on";
}

}  // namespace
}  // namespace tavlin::testing

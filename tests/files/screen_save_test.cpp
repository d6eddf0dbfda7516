// Command 113: the screen written byte for byte, the dialog's path, and failures that are reported.
#include <gtest/gtest.h>

#include <cstring>

#include "files/screen_save.h"
#include "platform/testing/scripted_dialog_host.h"
#include "tests/files/files_fixture.h"

namespace tavlin {
namespace {

class ScreenSave : public ::testing::Test {
 protected:
  void SetRow(int row, const std::string& text) {
    auto& line = Lines.At(row - 1);
    line.Text.fill(0);
    std::memcpy(line.Text.data(), text.data(), text.size());
  }
  bool Save(const std::string& answer) {
    Host.ExpectFileDialog(TFileDialogForm::Save, answer);
    return Saver.Run(Lines, Host, Box);
  }

  TSilentBell Bell;
  TScreenLines Lines{Bell};
  TScriptedDialogHost Host;
  TRecordingBox Box;
  TScreenSave Saver;
  TTempDir Dir;
};

TEST_F(ScreenSave, EmptyScreenIsSixtyBareLineEnds) {
  ASSERT_TRUE(Save(Dir / "empty.txt"));
  std::string expected;
  for (int i = 0; i < 60; ++i) expected += "\r\n";
  EXPECT_EQ(ReadAll(Dir / "empty.txt"), expected);
  EXPECT_EQ(expected.size(), 120u);
}

TEST_F(ScreenSave, RowsAreWrittenAsStoredTopToBottom) {
  const std::string full(80, 'W');
  SetRow(1, "first");
  SetRow(2, full);
  SetRow(3, "~{<V:C~} HZ stays 7-bit   ");  // trailing blanks stay
  SetRow(60, "bottom");
  ASSERT_TRUE(Save(Dir / "screen.txt"));
  std::string expected = "first\r\n" + full + "\r\n" + "~{<V:C~} HZ stays 7-bit   \r\n";
  for (int row = 4; row < 60; ++row) expected += "\r\n";
  expected += "bottom\r\n";
  EXPECT_EQ(ReadAll(Dir / "screen.txt"), expected);
}

TEST_F(ScreenSave, ReplacesAnExistingFileWhole) {
  WriteAll(Dir / "old.txt", std::string(10000, 'x'));
  ASSERT_TRUE(Save(Dir / "old.txt"));
  EXPECT_EQ(ReadAll(Dir / "old.txt").size(), 120u);
}

TEST_F(ScreenSave, UsesThePathExactlyAsGiven) {
  // No change of case: on Linux Screen.TXT and screen.txt are different files.
  ASSERT_TRUE(Save(Dir / "Mixed Case.TXT"));
  EXPECT_TRUE(std::filesystem::exists(Dir / "Mixed Case.TXT"));
  EXPECT_FALSE(std::filesystem::exists(Dir / "mixed case.txt"));
}

TEST_F(ScreenSave, OffersTheLastPathAndItsExtension) {
  ASSERT_TRUE(Save(Dir / "first"));  // the first save has no extension to give
  ASSERT_TRUE(Save(Dir / "second.log"));
  ASSERT_TRUE(Save(Dir / "third"));  // typed without extension: gets the last one's
  ASSERT_EQ(Host.FileRequests.size(), 3u);
  EXPECT_EQ(Host.FileRequests[0].Caption, "File Save As");
  EXPECT_EQ(Host.FileRequests[0].InitialName, "");
  EXPECT_EQ(Host.FileRequests[1].InitialName, Dir / "first");
  EXPECT_EQ(Host.FileRequests[2].InitialName, Dir / "second.log");
  EXPECT_TRUE(std::filesystem::exists(Dir / "first"));
  EXPECT_TRUE(std::filesystem::exists(Dir / "third.log"));
  EXPECT_EQ(Saver.SaveFileName(), Dir / "third.log");
}

TEST_F(ScreenSave, CancelWritesNothingAndKeepsTheLastPath) {
  ASSERT_TRUE(Save(Dir / "kept.txt"));
  Host.ExpectFileDialog(TFileDialogForm::Save, std::nullopt);
  EXPECT_FALSE(Saver.Run(Lines, Host, Box));
  EXPECT_EQ(Saver.SaveFileName(), Dir / "kept.txt");
  EXPECT_TRUE(Box.Shown.empty());
}

TEST_F(ScreenSave, FailureNamesTheFileAndTheReasonAndTheTerminalGoesOn) {
  struct Case {
    std::string Path;
    const char* Reason;
  };
  const std::vector<Case> cases{
      {Dir / "no such dir/screen.txt", "No such file or directory"},
      {Dir.Path.string(), "Is a directory"},
      {"/dev/full", "No space left on device"},  // created, then the write is refused
  };
  for (const auto& c : cases) {
    Box.Shown.clear();
    EXPECT_FALSE(Save(c.Path)) << c.Path;
    ASSERT_EQ(Box.Shown.size(), 1u) << c.Path;
    EXPECT_NE(Box.Shown[0].Text.find(c.Path), std::string::npos) << Box.Shown[0].Text;
    EXPECT_NE(Box.Shown[0].Text.find(c.Reason), std::string::npos) << Box.Shown[0].Text;
    EXPECT_EQ(Box.Shown[0].Flags, MB_OK | MB_ICONEXCLAMATION);
  }
  // The next save works as usual.
  EXPECT_TRUE(Save(Dir / "after.txt"));
}

}  // namespace
}  // namespace tavlin

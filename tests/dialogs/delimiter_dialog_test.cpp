// Command 112 through the scripted dialog runner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/scripted_dialog_host.h"
#include "settings/delimiter_dialog.h"

namespace tavlin {
namespace {

// Runs the delimiter dialog against a scripted host and checks how eight one-character edits,
// numbered 101 to 108, map to the eight bytes of the delimiters. Each test queues a script with
// ExpectDialog and then calls Run, which works directly on the fixture's Delimiters, so a second
// Run in the same test opens with what the first one left. Redraws counts the calls of the redraw
// callback and is not reset between runs.
class DelimiterDialog : public ::testing::Test {
 protected:
  bool Run() {
    return RunDelimiterDialog(Host, Delimiters, [this] { ++Redraws; });
  }

  THzDelimiters Delimiters;
  TScriptedDialogHost Host;
  int Redraws = 0;
};

TEST_F(DelimiterDialog, OpensShowingTheEightBytesInTheirEdits) {
  Host.ExpectDialog("DELIMITATION", false);
  Run();
  const TTransferRecord& shown = Host.Opened.back().Shown;
  const std::vector<std::string> expected{"~", "{", "~", "}", " ", " ", " ", " "};
  // Edit 101 shows byte 0 and edit 108 byte 7.
  for (int i = 0; i < 8; ++i) EXPECT_EQ(shown.Text(101 + i), expected[static_cast<size_t>(i)]) << 101 + i;
  // Pair i is byte i then a NUL.
  const Byte raw[16] = {'~', 0, '{', 0, '~', 0, '}', 0, ' ', 0, ' ', 0, ' ', 0, ' ', 0};
  ASSERT_EQ(shown.Size(), 16u);
  // Compares the raw bytes as well, since Text alone would not show where each terminating NUL
  // lies.
  EXPECT_EQ(std::vector<Byte>(shown.Data(), shown.Data() + 16), std::vector<Byte>(raw, raw + 16));
}

TEST_F(DelimiterDialog, EachEditSetsItsOwnByte) {
  // Edit 101 + i sets byte i, and no other.
  for (int i = 0; i < 8; ++i) {
    // Without this reset the '#' of earlier rounds would stay and the comparison with a single
    // changed byte would fail.
    Delimiters = THzDelimiters{};
    Host.ExpectDialog("DELIMITATION", true, [i](TDialogEdits& e) { e.Type(101 + i, "#"); });
    EXPECT_TRUE(Run());
    THzDelimiters expected;
    // No default byte is '#', so a store that went missing or hit the wrong byte cannot pass
    // unnoticed.
    expected[i] = '#';
    EXPECT_EQ(Delimiters, expected) << "edit " << 101 + i;
  }
  // One redraw for each of the eight runs.
  EXPECT_EQ(Redraws, 8);
}

TEST_F(DelimiterDialog, TypingIntoEdit102ChangesSystemFront) {
  Host.ExpectDialog("DELIMITATION", true, [](TDialogEdits& e) { e.Type(102, "["); });
  Run();
  EXPECT_EQ(Delimiters.SystemFront[0], '~');
  // SystemFront covers bytes 0 and 1, so edit 102 is its second byte.
  EXPECT_EQ(Delimiters.SystemFront[1], '[');
  EXPECT_EQ(Redraws, 1);
}

TEST_F(DelimiterDialog, EmptiedEditGivesByteZeroAndReopensEmpty) {
  Host.ExpectDialog("DELIMITATION", true, [](TDialogEdits& e) { e.Clear(105); });
  Run();
  // Edit 105 is byte 4. An empty text is stored as 0, not as the blank that stood there.
  EXPECT_EQ(Delimiters[4], 0);
  Host.ExpectDialog("DELIMITATION", false);
  Run();
  EXPECT_EQ(Host.Opened.back().Shown.Text(105), "");
}

TEST_F(DelimiterDialog, AnyCharacterIsTakenUnchanged) {
  Host.ExpectDialog("DELIMITATION", true, [](TDialogEdits& e) {
    e.Type(101, "7");
    e.Type(102, "7");
    e.Type(103, " ");
    e.Type(104, "\xA1");
    e.Type(105, "ab");  // an edit takes one character
  });
  Run();
  EXPECT_EQ(Delimiters[0], '7');
  EXPECT_EQ(Delimiters[1], '7');
  EXPECT_EQ(Delimiters[2], ' ');
  // Compared as an unsigned value: a signed char would turn 0xA1 into -95 and fail here.
  EXPECT_EQ(Delimiters[3], 0xA1);
  EXPECT_EQ(Delimiters[4], 'a');
}

TEST_F(DelimiterDialog, CancelAfterEditingEveryBoxChangesNoByteButRedraws) {
  const THzDelimiters before = Delimiters;
  Host.ExpectDialog("DELIMITATION", false, [](TDialogEdits& e) {
    for (int id = 101; id <= 108; ++id) e.Type(id, "x");
  });
  EXPECT_FALSE(Run());
  EXPECT_EQ(Delimiters, before);
  // The callback runs after Cancel too, once per dialog.
  EXPECT_EQ(Redraws, 1);
}

TEST_F(DelimiterDialog, ResetDefaultsAreWhatTheNextDialogShows) {
  // Reset is the window's (it assigns the defaults); the dialog shows whatever is in force.
  Host.ExpectDialog("DELIMITATION", true, [](TDialogEdits& e) { e.Type(101, "<"); });
  Run();
  // The first run put '<' in byte 0, so the "~" expected below can come only from this assignment.
  Delimiters = THzDelimiters{};
  Host.ExpectDialog("DELIMITATION", false);
  Run();
  EXPECT_EQ(Host.Opened.back().Shown.Text(101), "~");
}

}  // namespace
}  // namespace tavlin

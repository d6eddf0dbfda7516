// The input modes as a user switches them: the right button toggles Off HZ and HZ on, the menu
// chooses Auto HZ; what is typed in each reaches the host in that mode's bytes.
#include "tests/e2e/tavlin_session.h"

namespace tavlin::testing {
namespace {

class TInputE2E : public TTavlinSession {
 protected:
  // The caret blinks: pictures are taken until it shows, in the shape that tells the mode.
  void WaitCaret(const std::string& shape) {
    std::string seen;
    const bool shown = WaitUntil(
        [&] {
          const TImage shot = Desktop.Shot(Main, Dir() + "/caret.ppm");
          seen = shot.Empty() ? "no picture" : CaretShape(Model(), shot, Cells);
          return seen == shape;
        },
        Patience, 60ms);
    EXPECT_TRUE(shown) << "the caret never showed as " << shape << "; last seen: " << seen;
  }
};

TEST_F(TInputE2E, EachModeSendsItsBytesAndTheRightButtonRedrawsTheDelimiters) {
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  std::string expected = HostRecord();
  auto typed = [&](const std::string& keys, const std::string& bytes, bool isKey = false) {
    expected += bytes;
    ASSERT_TRUE(isKey ? Desktop.Key(keys) : Desktop.Type(keys)) << Desktop.Error();
    ASSERT_TRUE(WaitRecordSize(expected.size()))
        << "the host got only " << HostRecord().size() - (expected.size() - bytes.size())
        << " of the bytes for " << keys;
    ASSERT_EQ(HostRecord(), expected);
  };

  // Off HZ, the mode at start: as typed; the caret an underline.
  FocusMain();
  typed("Ab 1", "Ab 1");
  WaitCaret("underline");

  // The host echoed it; the delimiters show as their display form (blanks).
  const TReplayOptions offHz;
  TReplayOptions hzOn;
  hzOn.HzOff = false;
  TScreenModel offModel;
  const TImage offShot = WaitPicture("off-hz", offHz, [&](const TScreenModel& model, const TImage& shot) {
    offModel = model;
    return GlyphProblems(model, shot, Cells, 20);
  });

  // Right button: HZ on. The screen is redrawn with the delimiters as received.
  RightClick();
  TScreenModel onModel;
  WaitPicture("hz-on", hzOn, [&](const TScreenModel& model, const TImage& shot) {
    onModel = model;
    return RedrawProblems(offModel, offShot, model, shot, Cells);
  });
  EXPECT_NE(onModel.Lines[3].Display.find("~{"), std::string::npos);
  WaitCaret("bar");
  // ASCII as full-width GB2312 in 7-bit form: "#" before it, "!!" for a blank.
  typed("Ab 1", "#A#b!!#1");

  // Right button again: Off HZ, as typed, and the delimiters hidden again.
  RightClick();
  WaitPicture("off-again", offHz, [&](const TScreenModel& model, const TImage& shot) {
    return GlyphProblems(model, shot, Cells, 20);
  });
  typed("x", "x");
  WaitCaret("underline");

  // Input Mode > Auto HZ: "~{" on choosing it, and after every Enter.
  ChooseMenu("alt+i", "a");
  expected += "~{";
  ASSERT_TRUE(WaitRecordSize(expected.size()));
  ASSERT_EQ(HostRecord(), expected);
  WaitCaret("bar");
  typed("Q", "#Q");
  typed("Return", "\r~{", true);
  typed("Return", "\r~{", true);

  // Input Mode > Off HZ ends it: Enter is a carriage return alone.
  ChooseMenu("alt+i", "o");
  typed("z", "z");
  typed("Return", "\r", true);
}

}  // namespace
}  // namespace tavlin::testing

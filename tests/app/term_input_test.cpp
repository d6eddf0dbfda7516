// The input piece on its own: typed bytes and pastes in each input mode go to the session's
// transmit queue; what the line cannot carry rings and is counted on the status line.
#include "app/term_input.h"

#include <gtest/gtest.h>

#include "core/keyboard.h"
#include "platform/testing/in_memory_comm.h"
#include "platform/testing/recording_status_line.h"
#include "platform/testing/recording_window_host.h"

namespace tavlin {
namespace {

struct TCountingBell final : TBell {
  int Beeps = 0;
  void MessageBeep(unsigned) override { ++Beeps; }
};

struct TStillView final : TTermRequests {
  void ScrollScreenUp() override {}
  void RepaintErased() override {}
  void ScrollToCursor() override {}
};

class TermInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Session.Port().Open();
    ASSERT_TRUE(Session.Port().IsOpen());
  }
  TInMemoryComm Comm;
  TTermSettings Settings;
  TTermModes Modes;
  TCountingBell Bell;
  TStillView View;
  TRecordingWindowHost Host;
  TRecordingStatusLine Line;
  TStatusReport Status{&Line, {}};
  TSession Session{Comm, Settings, Bell, Modes, View, 0};
  TTermInput Input{Host, Modes, Session, Bell, Status};
};

TEST_F(TermInputTest, EachModeSendsTypedBytesInItsForm) {
  struct TCase {
    const char* Mode;
    void (TTermInput::*Set)();
    std::string Typed, Sent;
  };
  const std::vector<TCase> cases = {
      {"Off HZ", &TTermInput::SetOffHz, "A\r\xc4\xe3", "A\r\xc4\xe3"},
      {"HZ on", &TTermInput::SetHzOn, "A\r", "#A\r"},
      {"Auto HZ", &TTermInput::SetAutoHz, "A\r", "#A\r~{"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    Comm.Written.clear();
    (Input.*c.Set)();
    for (unsigned char b : c.Typed) Input.Char(b);
    EXPECT_EQ(Comm.Written, c.Sent);
  }
  EXPECT_EQ(Bell.Beeps, 0);
}

TEST_F(TermInputTest, CursorKeysSendTheirSequencesUnlessCtrlIsDown) {
  Input.KeyDown(VK_LEFT);
  Host.CtrlDown = true;
  Input.KeyDown(VK_RIGHT);
  EXPECT_EQ(Comm.Written, "\x1b[D");
}

TEST_F(TermInputTest, APasteGoesInTheModesFormAndWhatGb2312LacksIsToldOnce) {
  Input.SendPaste(Input.EncodePaste("a\xe2\x82\xac\n"));  // the euro sign has no GB2312 form
  EXPECT_EQ(Comm.Written, "a?\r");
  EXPECT_EQ(Bell.Beeps, 1);
  EXPECT_EQ(Line[TStatusField::NotSent], NotSentText(1));
  Input.TellNotSent(0);
  EXPECT_EQ(Bell.Beeps, 1) << "nothing left out, no bell";
}

}  // namespace
}  // namespace tavlin

// The input-mode commands, the right button and the keyboard's messages.
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

class KeysTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Run(960);
    Comm.Written.clear();
    Comm.Writes.clear();
  }
  // The order of the mode command's work: caret gone, redraw, caret back.
  std::vector<std::string> Steps() const {
    std::vector<std::string> out;
    for (const auto& c : Host.Calls)
      if (c == "DestroyCaret" || c == "InvalidateRect(1)" || c.rfind("CreateCaret", 0) == 0) out.push_back(c);
    return out;
  }
  std::vector<std::string> Type(std::initializer_list<int> codes) {
    Comm.Writes.clear();
    for (int c : codes) Host.Send(WM_CHAR, static_cast<uint32_t>(c));
    return Comm.Writes;
  }
};

TEST_F(KeysTest, ModeCommandsRunTheirStepsAndSetTheFlags) {
  struct Case {
    int command;
    bool hzOff;
    bool autoHz;
    std::string caret;
    std::string sent;
  };
  const std::vector<Case> cases = {
      {CM_HZON, false, false, "CreateCaret(2,16)", ""},
      {CM_AUTOHZ, false, true, "CreateCaret(2,16)", "~{"},
      {CM_HZON, false, true, "CreateCaret(2,16)", ""},      // HZ on keeps Auto HZ
      {CM_AUTOHZ, false, true, "CreateCaret(2,16)", "~{"},  // chosen twice: sent twice
      {CM_OFFHZ, true, false, "CreateCaret(8,2)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    Host.Clear();
    Comm.Written.clear();
    Command(c.command);
    EXPECT_EQ(Input().HzOff, c.hzOff);
    EXPECT_EQ(Modes.AutoHzAfterReturn, c.autoHz);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"DestroyCaret", "InvalidateRect(1)", c.caret}));
    EXPECT_EQ(Comm.Written, c.sent);
    for (int r = 0; r < 60; ++r) ASSERT_EQ(L().At(r).Drawn, 1);
  }
}

TEST_F(KeysTest, AutoHzSendsAfterTheCaretIsBack) {
  Command(CM_AUTOHZ);
  auto shown = std::find(Host.Calls.begin(), Host.Calls.end(), "ShowCaret");
  EXPECT_NE(shown, Host.Calls.end());
  EXPECT_EQ(Comm.Writes, std::vector<std::string>{"~{"});
}

TEST_F(KeysTest, TheRightButtonTogglesBetweenOffHzAndHzOn) {
  Host.Send(WM_RBUTTONDOWN);
  EXPECT_FALSE(Input().HzOff);
  Host.Send(WM_RBUTTONDOWN);
  EXPECT_TRUE(Input().HzOff);
  Command(CM_AUTOHZ);
  Host.Send(WM_RBUTTONDOWN);  // from Auto HZ to Off HZ
  EXPECT_TRUE(Input().HzOff);
  EXPECT_FALSE(Modes.AutoHzAfterReturn);
}

TEST_F(KeysTest, TypedCharactersGoToThePortInEachMode) {
  using W = std::vector<std::string>;
  EXPECT_EQ(Type({'A', 8, ' ', 200, 0, 13}), (W{"A", "\x7f", " ", "\xc8", "\r"}));
  Command(CM_HZON);
  EXPECT_EQ(Type({'A', '|', '{', ' ', 8, 200, 128, 13}), (W{"#", "A", "#", "|", "{", "!!", "\b", "H", "\r"}));
  Command(CM_AUTOHZ);
  Comm.Writes.clear();
  EXPECT_EQ(Type({13, 10, 141}), (W{"\r", "~{", "\n", "\r", "~{"}));
  // A GB2312 character from an input method: both bytes lose their high bit.
  EXPECT_EQ(Type({0xC4, 0xE3}), (W{"D", "c"}));
}

TEST_F(KeysTest, KeysSendTheirSequencesUnlessCtrlIsDown) {
  using W = std::vector<std::string>;
  for (int vk : {VK_END, VK_HOME, VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_DELETE, int{'A'}, 112})
    Host.Send(WM_KEYDOWN, static_cast<uint32_t>(vk));
  EXPECT_EQ(Comm.Writes, (W{"\x1b[K", "\x1b[H", "\x1b[D", "\x1b[A", "\x1b[C", "\x1b[B", "\x7f"}));
  Comm.Writes.clear();
  Host.CtrlDown = true;
  Host.Send(WM_KEYDOWN, VK_LEFT);
  EXPECT_TRUE(Comm.Writes.empty());
}

// The window itself looks at the port: without a port nothing typed reaches the driver at all (the
// in-memory driver counts every call with an id that is not open).
TEST_F(KeysTest, WithoutAPortTheModesStillChangeAndNothingReachesTheDriver) {
  V().Port.Close();
  const int before = Comm.CallsWithoutPort;
  Command(CM_AUTOHZ);
  Type({'a', 13});
  Host.Send(WM_KEYDOWN, VK_LEFT);
  EXPECT_FALSE(Input().HzOff);
  EXPECT_EQ(Comm.CallsWithoutPort, before);
  EXPECT_EQ(Comm.Written, "");
}

}  // namespace
}  // namespace tavlin::testing

// The dialog commands as the window runs them: reached through Dispatch, with the
// window's port, settings and loop lent to them.
#include <fstream>

#include "platform/testing/recording_event_loop.h"
#include "platform/testing/scripted_dialog_host.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

using WindowDialogsTest = WindowWithDialogsTest;

TEST_F(WindowDialogsTest, DialStoresBothTextsAndSendsThem) {
  Start();
  Dialogs.ExpectDialog("DIAL", true, [](TDialogEdits& e) {
    e.Type(101, "ATDP");
    e.Type(102, "5551234");
  });
  Command(CM_DIAL);
  EXPECT_EQ(Settings.DialPrefix, "ATDP");
  EXPECT_EQ(Settings.PhoneNumber, "5551234");
  EXPECT_EQ(Comm.Written, "ATDP5551234\r\n");
}

TEST_F(WindowDialogsTest, ConfigureWithAnotherPortClosesTheOldOneFirst) {
  Start();
  ASSERT_GE(V().Port.PortId(), 0);
  const int old = V().Port.PortId();
  Dialogs.ExpectDialog("CONFIGURE", true, [](TDialogEdits& e) { e.Click(109); });  // Com2
  Command(CM_CONFIGURE);
  EXPECT_EQ(Comm.CloseCalls, std::vector<int>{old});
  ASSERT_FALSE(Comm.OpenCalls.empty());
  EXPECT_EQ(Comm.OpenCalls.back(), "Com2");
  EXPECT_GE(V().Port.PortId(), 0);
  EXPECT_EQ(Settings.CommPort, '2');
}

TEST_F(WindowDialogsTest, DelimiterChangeRedrawsTheScreenAlsoAfterCancel) {
  Start();
  for (bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    V().Lines->MarkAllDrawn();
    Dialogs.ExpectDialog("DELIMITATION", ok, [](TDialogEdits& e) { e.Type(102, "["); });
    Command(CM_CHANGEDELIMITER);
    EXPECT_EQ(Modes.HzDelimiters.SystemFront[1], '[');  // Cancel keeps what OK set
    // The redraw marked everything drawn again after painting it.
    for (int i = 0; i < 60; ++i) EXPECT_EQ(V().Lines->At(i).Drawn, 1);
  }
}

TEST_F(WindowDialogsTest, HelpAndAboutReachTheDialogHost) {
  Start();
  Command(CM_HELPTOPICS);
  EXPECT_EQ(Dialogs.HelpShown, std::vector<std::string>{std::string(HelpDocumentName)});
  Dialogs.ExpectDialog("ABOUT", true);
  Command(CM_ABOUT);
  EXPECT_TRUE(Dialogs.ScriptDone());
}

// A file many times the transmit queue: the dump waits for room while the loop turns, and every
// byte goes out in order.
TEST_F(WindowDialogsTest, FileDumpLargerThanTheQueueSendsEverything) {
  Start();
  std::string expected;
  {
    std::ofstream file("big.txt", std::ios::binary);
    for (int i = 0; i < 2000; ++i) {
      const std::string line = "line " + std::to_string(i) + " of the file";
      file << line << "\r\n";
      expected += line + "\r";
    }
  }
  Comm.HoldTransmit = true;
  Comm.DrainPerPump = 1000;
  for (int i = 0; i < 10000; ++i) Loop.Arriving.push_back([this] { Comm.PumpTransmit(V().Port.PortId()); });
  Dialogs.ExpectFileDialog(TFileDialogForm::Open, (Dir.Path / "big.txt").string());
  Command(CM_FILEDUMP);
  Comm.HoldTransmit = false;
  Comm.PumpTransmit(V().Port.PortId());
  EXPECT_EQ(Comm.Written, expected);
  EXPECT_FALSE(V().DumpRunning);
}

// A close that arrives while the dump waits stops the dump first; the close query comes after it.
TEST_F(WindowDialogsTest, CloseDuringADumpStopsItThenAsks) {
  Start();
  {
    std::ofstream file("big.txt", std::ios::binary);
    for (int i = 0; i < 2000; ++i) file << "a line that fills the queue quickly\r\n";
  }
  Comm.HoldTransmit = true;
  Comm.DrainPerPump = 0;
  Loop.Waiting.push_back([this] {
    EXPECT_TRUE(V().DumpRunning);
    Host.Send(WM_CLOSE);
    EXPECT_FALSE(Window->Destroyed());  // not beneath the running dump
    EXPECT_TRUE(Box.Shown.empty());
  });
  Box.Answer = IDNO;
  Dialogs.ExpectFileDialog(TFileDialogForm::Open, (Dir.Path / "big.txt").string());
  Command(CM_FILEDUMP);
  ASSERT_EQ(Box.Shown.size(), 1u);
  EXPECT_EQ(Box.Shown[0].substr(0, Box.Shown[0].find('|')), "Quit with Hang Up?");
  EXPECT_TRUE(Window->Destroyed());
  EXPECT_LT(Comm.Written.size() + Comm.Pending.size(), 2000u * 36u);
}

}  // namespace
}  // namespace tavlin::testing

// Hang Up as the terminal window does it: DTR low for a second on the loop's time, not a pause of
// the window's thread. Meanwhile received bytes are read and drawn; what is typed, pasted, dialled
// or initialised waits and goes, in order, once DTR is up again. The modem-control calls are read
// through the driver's seam (the in-memory driver records them), where a pseudo-terminal and strace
// cannot show them.
#include <algorithm>

#include "app/term_app.h"
#include "platform/testing/recording_event_loop.h"
#include "platform/testing/scripted_dialog_host.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

using std::chrono::milliseconds;

class HangUpWindow : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Comm.Log = nullptr;
    TTermWindowDeps deps{Host, Comm, Clock, Box, Bell, Settings};
    deps.Dialogs = &Dialogs;
    deps.Loop = &Loop;
    Host.ClientRect = TRect{0, 0, 640, 480};
    Window = std::make_unique<TTermWindow>(deps, Modes, TermCaption);
    Host.Create();
    View().LoopRunning = true;
    Comm.Written.clear();
  }
  std::string Row(int row) { return reinterpret_cast<const char*>(L().At(row - 1).Text().data()); }
  void Type(std::string_view text) {
    for (char c : text) Host.Send(WM_CHAR, static_cast<uint8_t>(c));
  }
  void Later(milliseconds time) {
    Clock.Time += time;
    Window->PollComm();
  }
  TScriptedDialogHost Dialogs;
  TRecordingEventLoop Loop;
};

TEST_F(HangUpWindow, TheWindowGoesOnWhileDtrIsLowAndWhatIsSentWaits) {
  Command(CM_HANGUP);
  EXPECT_EQ(Comm.DtrCalls, std::vector<int>{CLRDTR}) << "dropped at once";
  EXPECT_TRUE(Clock.Pauses.empty()) << "the window's thread never sleeps";

  // Half a second in: the modem's answer arrives and is drawn; keys, Init Modem and Dial wait.
  Comm.Receive("NO CARRIER");
  Later(milliseconds(500));
  EXPECT_EQ(Row(1), "NO CARRIER");
  EXPECT_GT(Host.Count("UpdateWindow"), 0);
  Type("ab");
  Command(CM_INITMODEM);
  Dialogs.ExpectDialog("DIAL", true);
  Command(CM_DIAL);
  Type("c");
  Later(milliseconds(499));
  EXPECT_EQ(Comm.Written, "") << "nothing goes while DTR is low";
  EXPECT_EQ(Comm.DtrCalls, std::vector<int>{CLRDTR});
  EXPECT_EQ(Window->WakeAfter(), milliseconds(1)) << "the loop sleeps no longer than that";

  Later(milliseconds(1));
  EXPECT_EQ(Comm.DtrCalls, (std::vector<int>{CLRDTR, SETDTR})) << "raised after a whole second";
  EXPECT_EQ(Comm.Written, "abATZ\rATDT" + Settings.PhoneNumber + "\r\nc") << "in the order given";
  EXPECT_FALSE(Window->WakeAfter());
  Type("d");
  EXPECT_EQ(Comm.Written.back(), 'd') << "and straight on from then";
  EXPECT_TRUE(Clock.Pauses.empty());
}

// A paste waits for DTR as well, in its place among the keys typed before and after it; a File
// dump is not started while DTR is low (the bell says so).
TEST_F(HangUpWindow, APasteWaitsInItsPlaceAndAFileDumpIsRefusedWhileDtrIsLow) {
  Command(CM_HANGUP);
  Type("ab");
  Window->Paste("pasted\n");
  Type("c");
  Window->PollComm();
  EXPECT_EQ(Comm.Written, "");
  const int beeps = Bell.Beeps;
  Command(CM_FILEDUMP);
  EXPECT_EQ(Bell.Beeps, beeps + 1);
  Later(DtrLowTime);
  Window->PollComm();
  EXPECT_EQ(Comm.Written, "abpasted\rc");
  // A paste begun before the Hang Up that the line has not taken whole goes first, and what is
  // typed in the second after it.
  Comm.HoldTransmit = true;
  Comm.TxCapacity = 2;
  Window->Paste("more");
  EXPECT_EQ(Comm.Written, "abpasted\rcmo");
  Command(CM_HANGUP);
  Type("d");
  Comm.TxCapacity = 4096;
  Window->PollComm();
  EXPECT_EQ(Comm.Written, "abpasted\rcmo") << "the paste waits for DTR too";
  Later(DtrLowTime);
  EXPECT_EQ(Comm.Written, "abpasted\rcmore") << "the rest of the paste first";
  // Typed keys wait until the paste is out of the transmit queue, where a stop could still drop it.
  Comm.PumpTransmit(0);
  Window->PollComm();
  EXPECT_EQ(Comm.Written, "abpasted\rcmored");
}

// Quit with Yes while DTR is low: it stays low, and no raise comes after.
TEST_F(HangUpWindow, QuitWithYesWhileDtrIsLowLeavesItLow) {
  Command(CM_HANGUP);
  Type("x");
  Box.Answer = IDYES;
  Command(CM_QUIT);
  EXPECT_EQ(Comm.DtrCalls, (std::vector<int>{CLRDTR, CLRDTR}));
  EXPECT_FALSE(Comm.Dtr);
  EXPECT_TRUE(Clock.Pauses.empty());
  EXPECT_EQ(Comm.Written, "") << "what waited does not go to a line being hung up";
}

// The application's loop sleeps only until DTR is due, then polls, and the poll raises it.
TEST_F(HangUpWindow, TheLoopWakesWhenDtrIsDue) {
  Window.reset();  // the application makes its own, on the same port
  TRecordingEventLoop loop;
  Host.Loop = &loop;
  TTermApp app("Comm", TTermWindowDeps{Host, Comm, Clock, Box, Bell, Settings}, loop);
  app.InitInstance();
  loop.Waiting.push_back([&] { app.MainWindow->CmHangUp(); });
  loop.Arriving.push_back([&] { Clock.Time += DtrLowTime; });
  app.Run();
  EXPECT_NE(std::find(loop.Log.begin(), loop.Log.end(), "Wait 1000 ms"), loop.Log.end())
      << ::testing::PrintToString(loop.Log);
  EXPECT_EQ(Comm.DtrCalls, (std::vector<int>{CLRDTR, SETDTR}));
}

}  // namespace
}  // namespace tavlin::testing

namespace tavlin::testing {
namespace {

// Send Break as the window does it (the menu or Ctrl+Shift+B): the line at space for BreakTime on
// the loop's time, what is typed meanwhile waiting behind it; a second break while one lasts adds none.
TEST_F(HangUpWindow, SendBreakHoldsTheLineAtSpaceAndTypingWaits) {
  Command(CM_SENDBREAK);
  EXPECT_EQ(Comm.BreakCalls, std::vector<int>{SETBREAK});
  Type("x");
  Command(CM_SENDBREAK);
  Later(BreakTime - milliseconds(1));
  EXPECT_EQ(Comm.BreakCalls, std::vector<int>{SETBREAK});
  EXPECT_EQ(Comm.Written, "") << "nothing goes during the break";
  EXPECT_EQ(Window->WakeAfter(), milliseconds(1));
  Later(milliseconds(1));
  EXPECT_EQ(Comm.BreakCalls, (std::vector<int>{SETBREAK, CLRBREAK}));
  EXPECT_EQ(Comm.Written, "x");
  EXPECT_FALSE(Window->WakeAfter());
  EXPECT_TRUE(Clock.Pauses.empty()) << "the window's thread never sleeps";

  // The key: Ctrl+Shift+B is the command, not a control code for the host.
  EXPECT_EQ(FindAccelerator(Host.Accelerators, 'B', true, true), CM_SENDBREAK);
}

}  // namespace
}  // namespace tavlin::testing

namespace tavlin::testing {
namespace {

// Reconnect: the port closed and opened again at once, with its line settings; what was typed and
// still waits for room goes on the new line, once.
TEST_F(HangUpWindow, ReconnectOpensThePortAgainAndWhatWaitsGoesOnIt) {
  const std::size_t opens = Comm.OpenCalls.size();
  Comm.TxCapacity = 2;
  Comm.HoldTransmit = true;
  Type("abcd");
  EXPECT_EQ(Comm.Written, "ab");
  Comm.TxCapacity = 4096;
  Command(CM_RECONNECT);
  EXPECT_EQ(Comm.CloseCalls.size(), 1u);
  EXPECT_EQ(Comm.OpenCalls.size(), opens + 1);
  EXPECT_EQ(Comm.Written, "abcd") << "the rest, on the port opened again";
  EXPECT_TRUE(Comm.LastDcb) << "with its line settings";
}

}  // namespace
}  // namespace tavlin::testing

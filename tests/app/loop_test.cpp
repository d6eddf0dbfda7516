// The application object and its loop: messages first, the poll when none wait, sleep after a
// poll that found nothing, the quit message, exit code 0.
#include "app/term_app.h"
#include "platform/testing/recording_event_loop.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

// The application with its polls in the loop's log.
class TLoggingApp final : public TTermApp {
 public:
  TLoggingApp(const TTermWindowDeps& deps, TRecordingEventLoop& loop)
      : TTermApp("Comm", deps, loop), Log(loop.Log) {}
  bool IdleTick() override {
    const bool took = TTermApp::IdleTick();
    Log.push_back(took ? "Poll+" : "Poll");
    return took;
  }
  std::vector<std::string>& Log;
};

class LoopTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Host.Loop = &Loop;
    App = std::make_unique<TLoggingApp>(TTermWindowDeps{Host, Comm, Clock, Box, Bell, Settings}, Loop);
  }
  std::string Row(int row) const {
    return reinterpret_cast<const char*>(TTermWindowView(*App->MainWindow).Lines->At(row - 1).Text().data());
  }
  TRecordingEventLoop Loop;
  std::unique_ptr<TLoggingApp> App;
};

TEST_F(LoopTest, StartUpBuildsShowsAndStartsTheLoopWithTheCaretIfFocused) {
  EXPECT_EQ(App->Name, "Comm");
  App->InitInstance();
  ASSERT_TRUE(App->MainWindow);
  EXPECT_TRUE(Host.Shown);
  EXPECT_EQ(Host.CaptionText, "Tavlin 1.5 for Ost");
  Host.Send(WM_SETFOCUS);  // the platform gives focus while showing
  EXPECT_EQ(Host.Count("CreateCaret"), 0);
  Loop.PostQuitMessage(5);
  EXPECT_EQ(App->Run(), 0);
  EXPECT_TRUE((*App->MainWindow).View().LoopRunning);
  EXPECT_EQ(Host.Count("CreateCaret"), 1);
  EXPECT_EQ(App->Status, 5);
}

TEST_F(LoopTest, PollsAfterEachBatchAndWhenIdleThenSleeps) {
  App->InitInstance();
  Loop.Arriving.push_back([] {});
  Loop.Arriving.push_back([&] { Comm.Receive("hello"); });
  App->Run();
  // Every batch of messages is followed by a poll; a poll that took bytes by a look at the queue and
  // another poll before the loop sleeps.
  EXPECT_EQ(Loop.Log, (std::vector<std::string>{"Peek", "Poll", "Wait", "Peek", "Dispatch", "Poll", "Peek",
                                                "Poll", "Wait", "Peek", "Dispatch", "Poll+", "Peek", "Poll",
                                                "Wait", "PostQuitMessage"}));
  EXPECT_EQ(Row(1), "hello");
}

// Fast typing or a resize: messages keep coming and the queue is never found empty. The port's
// bytes are taken all the same, after the batch they arrived in.
TEST_F(LoopTest, AStreamOfMessagesDoesNotStarveThePoll) {
  App->InitInstance();
  std::vector<std::string> seen;
  for (int i = 0; i < 50; ++i)
    Loop.Waiting.push_back([&, i] {
      seen.push_back(Row(1));
      Comm.Receive(std::string(1, static_cast<char>('a' + i % 26)));
      // Each message makes the next wait at once, as a typist faster than the loop would.
    });
  Loop.Arriving.push_back([&] { Loop.PostQuitMessage(0); });
  App->Run();
  ASSERT_EQ(seen.size(), 50u);
  EXPECT_EQ(seen[1], "a") << "the bytes of the first batch are on the screen before the second";
  EXPECT_EQ(seen[49], "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvw") << "every batch's bytes";
  EXPECT_EQ(Comm.Unread(), "");
}

TEST_F(LoopTest, AQuitMessageEndsTheLoopAtOnceWithBytesWaiting) {
  App->InitInstance();
  Comm.Receive("unread");
  Loop.Waiting.push_back([&] { Loop.PostQuitMessage(0); });
  EXPECT_EQ(App->Run(), 0);
  EXPECT_EQ(Comm.Unread(), "unread");
}

TEST_F(LoopTest, AfterTheWindowIsDestroyedIdleStepsPollNothing) {
  App->InitInstance();
  Box.Answer = IDNO;
  Comm.Receive("late");
  App->MainWindow->CmQuit();
  EXPECT_FALSE(App->IdleTick());
  EXPECT_TRUE(Loop.Quit) << "destroying the main window posts the quit message";
  EXPECT_EQ(App->Run(), 0);
  EXPECT_TRUE(App->MainWindow) << "Quit keeps the object";
}

// The application owns the modes its window, buffer, interpreter and Hang Up work on; a second
// application starts from the start values whatever the first one switched.
TEST_F(LoopTest, TheWindowWorksOnTheApplicationsModes) {
  App->InitInstance();
  Comm.Receive("\x1b[7h" + std::string(81, 'x'));
  App->IdleTick();
  EXPECT_TRUE(App->Modes.AutoWrap);
  EXPECT_EQ(Row(2), "x") << "the buffer wraps on the mode the interpreter switched";
  Host.Send(WM_COMMAND, CM_AUTOHZ);
  EXPECT_TRUE(App->Modes.AutoHzAfterReturn);
  App->Modes.HzDelimiters[1] = '[';
  Host.Send(WM_COMMAND, CM_RESETDELIMITER);
  EXPECT_EQ(App->Modes.HzDelimiters, THzDelimiters{});
  Box.Answer = IDYES;
  App->MainWindow->CmQuit();
  EXPECT_TRUE(App->Modes.Quitting);
  EXPECT_EQ(Comm.DtrCalls, std::vector<int>{CLRDTR}) << "quitting hangs up without raising DTR again";

  TRecordingWindowHost host;
  TInMemoryComm comm;
  TTermApp second("Comm", TTermWindowDeps{host, comm, Clock, Box, Bell, Settings}, Loop);
  second.InitInstance();
  EXPECT_FALSE(second.Modes.AutoWrap);
  EXPECT_FALSE(second.Modes.AutoHzAfterReturn);
  EXPECT_FALSE(second.Modes.Quitting);
  Box.Answer = IDNO;
  second.MainWindow->CmQuit();
}

}  // namespace
}  // namespace tavlin::testing

// The application object and its loop: messages first, the poll when none wait, sleep after a
// poll that found nothing, the quit message, exit code 0.
#include "app/term_app.h"
#include "platform/testing/recording_event_loop.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

class LoopTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Host.Loop = &Loop;
    App = std::make_unique<TTermApp>("Comm", TTermWindowDeps{Host, Comm, Clock, Box, Bell, Settings}, Loop);
  }
  TRecordingEventLoop Loop;
  std::unique_ptr<TTermApp> App;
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
  EXPECT_TRUE(App->MainWindow->LoopRunning);
  EXPECT_EQ(Host.Count("CreateCaret"), 1);
  EXPECT_EQ(App->Status, 5);
}

TEST_F(LoopTest, IdlePollsThenSleepsAndPollsAgainAfterEachWake) {
  App->InitInstance();
  Loop.Arriving.push_back([] {});
  Loop.Arriving.push_back([&] { Comm.Receive("hello"); });
  App->Run();
  // A poll that took bytes is followed by another before the loop sleeps.
  EXPECT_EQ(Loop.Log, (std::vector<std::string>{"Peek", "Wait", "Peek", "Dispatch", "Peek", "Wait", "Peek",
                                                "Dispatch", "Peek", "Peek", "Wait", "PostQuitMessage"}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(App->MainWindow->Lines->At(0).Text.data())), "hello");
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

}  // namespace
}  // namespace tavlin::testing

// The receive poll and the screen work the interpreter asks for in the middle of a batch.
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

// A test queues bytes in the in-memory port, runs PollComm and reads the outcome from the host's
// recorded calls and the line buffer. When bytes are waiting the poll hides the caret, applies
// them, repaints and shows the caret again, unless a read comes back empty or the host lets the
// repaint wait; then the new lines stay undrawn until later.
class PollTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Run(960);
  }
};

TEST_F(PollTest, NothingWaitingMeansNoCaretWorkAndNoPaint) {
  Window->PollComm();
  EXPECT_TRUE(Host.Calls.empty());
}

TEST_F(PollTest, NoPortMeansNothingWaitingAndNothingChanged) {
  Comm.Receive("abc");
  // The bytes are queued before the port closes, so it is the missing port and not an empty queue
  // that stops the poll.
  V().Port.Close();
  Window->PollComm();
  EXPECT_TRUE(Host.Calls.empty());
  EXPECT_EQ(L().At(0).Length(), 0);
}

// A port whose device went away: what it sent is shown, then the port is let go.
class TGoneComm final : public TInMemoryComm {
 public:
  bool Gone = false;
  bool DeviceGone(int id) const override { return Gone && IsOpen(id); }
};

TEST(PollDeviceGone, TheLastBytesAreShownThenThePortIsClosed) {
  TempDir dir;
  TRecordingWindowHost host;
  TGoneComm comm;
  TFakeClock clock;
  TScriptedBox box;
  TCountingBell bell;
  TTermSettings settings;
  TTermModes modes;
  TTermWindow w(TTermWindowDeps{host, comm, clock, box, bell, settings}, modes, TermCaption);
  host.Create();
  comm.Receive("bye");
  comm.Gone = true;
  w.PollComm();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(TTermWindowView(w).Lines->At(0).Text().data())), "bye");
  // The first poll takes the bytes and leaves port 0 open; the second finds none and closes it;
  // the third must not close it again, so CloseCalls holds one entry.
  EXPECT_EQ(TTermWindowView(w).Port.PortId(), 0);
  w.PollComm();
  EXPECT_EQ(TTermWindowView(w).Port.PortId(), NoPort);
  w.PollComm();
  EXPECT_EQ(comm.CloseCalls, std::vector<int>{0});
}

TEST_F(PollTest, ABatchRepaintsOnceShowsTheCaretAndMarksEveryLineDrawn) {
  Comm.Receive("Hi\r\nthere");
  Window->PollComm();
  ASSERT_FALSE(Host.Calls.empty());
  EXPECT_EQ(Host.Calls.front(), "DestroyCaret");
  EXPECT_EQ(Host.Count("InvalidateRect(0)"), 1);
  EXPECT_EQ(Host.Count("BeginPaint"), 1);
  EXPECT_EQ(Host.CallsStartingWith("CHNTEXTOUT"),
            (std::vector<std::string>{"CHNTEXTOUT(0,0,2) \"Hi\"", "CHNTEXTOUT(0,16,5) \"there\""}));
  // The caret comes after the paint, at the new cursor cell.
  auto end = std::find(Host.Calls.begin(), Host.Calls.end(), "EndPaint");
  auto create = std::find(Host.Calls.begin(), Host.Calls.end(), "CreateCaret(8,2)");
  EXPECT_LT(end, create);
  // After "there" the cursor is in column 5 of the second row: x is 5 * 8 = 40, and y is the row's
  // lower edge, 2 * 16 = 32.
  EXPECT_EQ(Host.CallsStartingWith("SetCaretPos"), std::vector<std::string>{"SetCaretPos(40,32)"});
  for (int r = 0; r < 60; ++r) EXPECT_EQ(L().At(r).Drawn, 1);
}

TEST_F(PollTest, BytesArrivingDuringThePollWaitForTheNext) {
  Comm.Receive("ab");
  bool arrived = false;
  Comm.OnRead = [&] {
    // New bytes are queued on the first read only; the poll handles the amount that was waiting
    // when it began, so cd is left for the next one.
    if (!arrived) Comm.Receive("cd");
    arrived = true;
  };
  Window->PollComm();
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(L().At(0).Text().data())), "ab");
  EXPECT_EQ(Comm.Unread(), "cd");
}

TEST_F(PollTest, AReadThatFindsNothingEndsThePollWithoutRepaintOrCaret) {
  Comm.Receive("xy");
  // The port now claims bytes it does not have, so the poll reads xy and then gets nothing.
  Comm.PhantomWaiting = 3;
  Window->PollComm();
  EXPECT_EQ(Host.Count("ReadComm"), 2) << "the bytes there, then a read that finds nothing";
  EXPECT_EQ(Host.Count("InvalidateRect"), 0);
  EXPECT_EQ(Host.Count("CreateCaret"), 0);
  EXPECT_EQ(Host.Count("DestroyCaret"), 1);
  EXPECT_EQ(L().At(0).Drawn, 0) << "applied, painted by a later poll";
}

TEST_F(PollTest, AnLfOnTheLastRowMovesTheWindowUpBeforeTheNextByteIsApplied) {
  L().CurRow = 60;
  SetText(60, "last");
  Comm.Receive("\nZ");
  std::vector<std::string> bottomAtScroll;
  // The bottom line is recorded at the moment of the scroll, so a Z applied too early would show
  // up in this record.
  Host.OnScroll = [&] { bottomAtScroll.push_back(reinterpret_cast<const char*>(L().At(59).Text().data())); };
  Window->PollComm();
  // One scroll, while the new bottom line is still empty: the Z comes after it.
  EXPECT_EQ(bottomAtScroll, std::vector<std::string>{""});
  const auto& c = Host.Calls;
  auto scroll = std::find(c.begin(), c.end(), "ScrollWindow(0,-16)");
  ASSERT_NE(scroll, c.end());
  ASSERT_NE(scroll + 1, c.end());
  EXPECT_EQ(*(scroll + 1), "UpdateWindow");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(L().At(59).Text().data())), "Z");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(L().At(58).Text().data())), "last");
}

TEST_F(PollTest, AnEraseRepaintsTheWholeErasedWindowAtOnce) {
  SetText(2, "old");
  Comm.Receive("x\x1b[2Jy");
  Window->PollComm();
  const auto& c = Host.Calls;
  auto erase = std::find(c.begin(), c.end(), "InvalidateRect(1)");
  ASSERT_NE(erase, c.end());
  ASSERT_NE(erase + 1, c.end());
  EXPECT_EQ(*(erase + 1), "UpdateWindow");
  // Every line is drawn after the erase, empty ones as blanks.
  auto end = std::find(erase, c.end(), "EndPaint");
  // All 60 lines are empty at this point, the x erased and the y not yet applied, so each one is a
  // run of blanks from x 0.
  EXPECT_EQ(std::count_if(erase, end, [](const std::string& s) { return s.rfind("TextOut(0,", 0) == 0; }),
            60);
  EXPECT_EQ(Host.Count("BeginBatch"), 1);
  EXPECT_EQ(Host.Count("EndBatch"), 1);
}

TEST_F(PollTest, ARepaintThatMayWaitIsOwedUntilAPollThatFindsNothingWhenItMayNot) {
  // While PaintsWait is set the polls go on applying bytes but put off the paint, the end of the
  // batch and the caret, all of which come together in the first empty poll after it is cleared.
  Host.PaintsWait = true;
  Comm.Receive("one\r\n");
  Window->PollComm();
  Comm.Receive("two");
  Window->PollComm();
  EXPECT_EQ(Host.Count("BeginPaint"), 0);
  EXPECT_EQ(Host.Count("EndBatch"), 0) << "the batch stays open";
  EXPECT_EQ(Host.Count("CreateCaret"), 0) << "the caret stays hidden";
  EXPECT_EQ(L().At(0).Drawn, 0);
  EXPECT_EQ(L().At(1).Drawn, 0);
  Host.Clear();
  Window->PollComm();  // nothing more came, but the frame is not over: still owed
  EXPECT_TRUE(Host.Calls.empty());
  Host.PaintsWait = false;
  Window->PollComm();  // the frame is over: both polls' lines are painted, once
  EXPECT_EQ(Host.CallsStartingWith("CHNTEXTOUT"),
            (std::vector<std::string>{"CHNTEXTOUT(0,0,3) \"one\"", "CHNTEXTOUT(0,16,3) \"two\""}));
  EXPECT_EQ(Host.Count("EndBatch"), 1);
  EXPECT_EQ(Host.CallsStartingWith("SetCaretPos"), std::vector<std::string>{"SetCaretPos(24,32)"});
  for (int r = 0; r < 60; ++r) ASSERT_EQ(L().At(r).Drawn, 1);
  Host.Clear();
  Window->PollComm();
  EXPECT_TRUE(Host.Calls.empty()) << "owed once, paid once";
}

TEST_F(PollTest, AnOwedRepaintIsDoneBeforeAnyMessageAndWhenTheHostShowsTheScreen) {
  for (const bool byMessage : {true, false}) {
    SCOPED_TRACE(byMessage ? "a message" : "PaintDue");
    Host.PaintsWait = true;
    L().MarkAllDrawn();
    // The escape sequence sends the cursor home, so both rounds write abc over the first row and
    // expect the same call.
    Comm.Receive("\x1b[Habc");
    Window->PollComm();
    ASSERT_TRUE(View().PaintOwed);
    Host.Clear();
    if (byMessage) {
      Host.Send(WM_VSCROLL, SB_LINEDOWN);
    } else {
      Window->PaintDue();
    }
    const auto& c = Host.Calls;
    const auto paint = std::find(c.begin(), c.end(), "CHNTEXTOUT(0,0,3) \"abc\"");
    const auto end = std::find(c.begin(), c.end(), "EndBatch");
    ASSERT_NE(paint, c.end());
    ASSERT_NE(end, c.end());
    EXPECT_LT(paint, end);
    // The handler runs after the poll's batch is closed.
    if (byMessage) {
      EXPECT_LT(end, std::find(c.begin(), c.end(), "ScrollWindow(0,-16)"));
    }
    EXPECT_FALSE(View().PaintOwed);
    Host.Clear();
    Window->PaintDue();
    EXPECT_TRUE(Host.Calls.empty());
    // Takes back the line scrolled by the first round, so the second starts from the same view.
    Host.Send(WM_VSCROLL, SB_LINEUP);
  }
}

TEST_F(PollTest, TheViewFollowsTheCursorInAShortWindow) {
  Host.ClientRect.Bottom = 160;
  Host.Send(WM_SIZE, SIZE_RESTORED, MakeLong(640, 160));  // V = 10
  Host.Clear();
  std::string text;
  for (int i = 0; i < 12; ++i) text += "line\r\n";
  Comm.Receive(text);
  Window->PollComm();
  // Twelve line ends leave the cursor on row 13, and 13 - 10 = 3 rows go above the window. The
  // caret is then in the tenth visible row, whose lower edge is 10 * 16 = 160.
  EXPECT_EQ(View().Scroller.YPos, 3);  // cursor on row 13, shown as the last of ten
  ASSERT_FALSE(Host.CallsStartingWith("SetCaretPos").empty());
  EXPECT_EQ(Host.CallsStartingWith("SetCaretPos").back(), "SetCaretPos(0,160)");
}

}  // namespace
}  // namespace tavlin::testing

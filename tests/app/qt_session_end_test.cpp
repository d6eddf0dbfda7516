// The Qt side of ending a session: SIGTERM, SIGHUP and SIGINT reach the program's callback on the
// Qt thread (the process is not killed), so does the session manager's quit event, and whatever runs
// its own loop (a message box) is closed as Cancel. And the loop's timed wait, which a File dump
// uses so that its progress box comes on time while nothing else happens.
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <csignal>

#include "platform/qt/qt_message_box.h"
#include "platform/qt/qt_session_end.h"
#include "tests/app/qt_fixture.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

class QtSessionEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    TQtSessionEnd::CatchSignals();
  }
  void TearDown() override {
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) std::signal(sig, SIG_DFL);
  }
  // Turns Qt's loop until the callback has run, for at most a few seconds.
  bool WaitForEnd() {
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (Ends == 0 && std::chrono::steady_clock::now() < until)
      QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
    return Ends > 0;
  }
  int Ends = 0;
};

TEST_F(QtSessionEndTest, EachSignalReachesTheCallback) {
  TQtSessionEnd session([this] { ++Ends; });
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    Ends = 0;
    ASSERT_EQ(::raise(sig), 0);
    EXPECT_TRUE(WaitForEnd()) << "signal " << sig;
    EXPECT_EQ(Ends, 1) << "signal " << sig;
  }
}

TEST_F(QtSessionEndTest, TheSessionManagersQuitEventReachesTheCallback) {
  TQtSessionEnd session([this] { ++Ends; });
  QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
  EXPECT_TRUE(WaitForEnd());
}

// A message box open when the signal comes is closed as Cancel, so the code that asked goes on.
TEST_F(QtSessionEndTest, AnOpenMessageBoxIsClosedAsCancel) {
  TQtSessionEnd session([this] { ++Ends; });
  TQtMessageBox box;
  QTimer::singleShot(100, [] { ::raise(SIGTERM); });
  // A box that stays open ten seconds is a failure, not a hang.
  QTimer::singleShot(10000, [] {
    if (QWidget* open = QApplication::activeModalWidget()) open->close();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(box.MessageBox("Quit with Hang Up?", "Exit", MB_YESNOCANCEL | MB_ICONQUESTION), IDCANCEL);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 9s) << "the box was not closed by the signal";
  EXPECT_EQ(Ends, 1);
}

TEST(QtLoopWait, TimedWaitReturnsWhenNothingHappens) {
  TestApp();
  TQtEventLoop loop;
  bool watchdog = false;
  QTimer::singleShot(10000, [&watchdog] { watchdog = true; });
  loop.WaitMessageFor(50ms);
  EXPECT_FALSE(watchdog) << "the wait ended only with the ten-second watchdog";
}

}  // namespace
}  // namespace tavlin::testing

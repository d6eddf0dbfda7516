// The loop on Qt with a real pseudo-terminal as COM1: it polls when idle, sleeps between polls
// instead of spinning, and keeps taking the device's bytes while a modal dialog is open.
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <QDialog>
#include <QTimer>
#include <chrono>

#include "core/escape_interpreter.h"

#include "platform/posix/termios_comm.h"
#include "tests/app/qt_fixture.h"

namespace tavlin::testing {
namespace {

class TCountingApp final : public TTermApp {
 public:
  using TTermApp::TTermApp;
  bool IdleTick() override {
    ++Polls;
    return TTermApp::IdleTick();
  }
  long Polls = 0;
};

class QtLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    ASSERT_EQ(openpty(&Master, &Slave, nullptr, nullptr, nullptr), 0);
    char name[256];
    ASSERT_EQ(ttyname_r(Slave, name, sizeof name), 0);
    TPortMap map;
    map.Devices[0] = name;
    Comm = std::make_unique<TTermiosComm>(map, Options);
    Host = std::make_unique<TQtWindowHost>(Loop);
    App = std::make_unique<TCountingApp>("Comm", TTermWindowDeps{*Host, *Comm, Clock, Box, Bell, Settings},
                                         Loop);
    App->InitInstance();
    Loop.WatchPort(*Comm,
                   [this] { return App->MainWindow->Destroyed() ? NoPort : App->MainWindow->PortId(); });
    ASSERT_GE(TTermWindowView(*App->MainWindow).Port.PortId(), 0);
  }
  void TearDown() override {
    Loop.StopWatching();
    App.reset();
    Host.reset();
    Comm.reset();
    if (Master >= 0) close(Master);
    if (Slave >= 0) close(Slave);
  }
  void HostSends(const std::string& s) {
    ASSERT_EQ(write(Master, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  std::string Row(int r) const {
    return reinterpret_cast<const char*>(TTermWindowView(*App->MainWindow).Lines->At(r).Text().data());
  }
  void QuitAfter(int ms) {
    QTimer::singleShot(ms, [this] { Loop.PostQuitMessage(0); });
  }

  TempDir Dir;
  TTermiosOptions Options = [this] {
    TTermiosOptions options;
    options.LockDir = Dir.Path.string();  // lock files in the test's folder
    return options;
  }();
  int Master = -1, Slave = -1;
  TQtEventLoop Loop;
  TFakeClock Clock;
  TScriptedBox Box;
  TCountingBell Bell;
  TTermSettings Settings;
  std::unique_ptr<TTermiosComm> Comm;
  std::unique_ptr<TQtWindowHost> Host;
  std::unique_ptr<TCountingApp> App;
};

TEST_F(QtLoopTest, IdleLoopSleepsBetweenPollsAndWakesForTheHost) {
  QTimer::singleShot(300, [this] { HostSends("hello from the host"); });
  QuitAfter(1300);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(App->Run(), 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 1.2);
  EXPECT_EQ(Row(0), "hello from the host");
  // A spinning loop would poll millions of times in a second; this one polls when woken: the
  // start, the host's bytes, the caret's blinks and the timers of this test.
  EXPECT_LT(App->Polls, 200);
  EXPECT_GT(Loop.Waits, 0);
  EXPECT_GE(Loop.Watch()->ReadWakeups, 1);
}

TEST_F(QtLoopTest, BytesKeepArrivingWhileAModalDialogIsOpen) {
  std::string big;
  for (int i = 0; i < 2000; ++i)
    big += "row " + std::to_string(i) + " of a long page\r\n";  // well over a pty's buffer
  QTimer::singleShot(100, [this, &big] {
    QDialog dialog;
    QTimer::singleShot(50, [&] {
      // The host writes more than the pty holds while the dialog is open; it only gets through if
      // the driver keeps draining the device.
      int flags = fcntl(Master, F_GETFL);
      fcntl(Master, F_SETFL, flags | O_NONBLOCK);
      size_t sent = 0;
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (sent < big.size() && std::chrono::steady_clock::now() < until) {
        ssize_t n = write(Master, big.data() + sent, big.size() - sent);
        if (n > 0) sent += static_cast<size_t>(n);
        QApplication::processEvents();
      }
      EXPECT_EQ(sent, big.size());
      dialog.accept();
    });
    const long pollsBefore = App->Polls;
    dialog.exec();
    EXPECT_EQ(App->Polls, pollsBefore) << "the terminal does not poll inside the dialog";
  });
  QuitAfter(2500);
  App->Run();
  EXPECT_EQ(TTermWindowView(*App->MainWindow).Lines->CurRow, 60);
  EXPECT_EQ(Row(58), "row 1999 of a long page");
}

// The screen the window should show for a stream: the same interpreter on a buffer of its own.
std::vector<std::string> ScreenOf(const std::string& stream) {
  struct TNoWindow final : TTermRequests {
    void ScrollScreenUp() override {}
    void RepaintErased() override {}
    void ScrollToCursor() override {}
  } window;
  TSilentBell bell;
  TTermModes modes;
  TScreenLines lines(bell, modes);
  TEscapeInterpreter interpreter(lines, window, modes);
  interpreter.ReceiveBytes(reinterpret_cast<const Byte*>(stream.data()), stream.size());
  std::vector<std::string> rows;
  for (int r = 0; r < 60; ++r) rows.emplace_back(reinterpret_cast<const char*>(lines.At(r).Text().data()));
  return rows;
}

// A receive queue far smaller than what the host sends while a dialog is open.
class QtLoopSmallQueueTest : public QtLoopTest {
 protected:
  QtLoopSmallQueueTest() { Options.ReceiveRoom = 4096; }
};

// With the queue full the device is not read: the host's writes stop (it waits, as a pty writer or a
// line with flow control does), the loop does not spin on the readable descriptor, and when the
// dialog closes every byte arrives. Autowrap and no line ends: a byte lost or doubled anywhere moves
// every later character, so the final screen shows it.
TEST_F(QtLoopSmallQueueTest, ADialogHoldsTheHostBackAndNothingIsLost) {
  std::string stream = "\x1b[7h";
  for (int i = 0; stream.size() < 600000; ++i) {
    char token[16];
    std::snprintf(token, sizeof token, "%07d ", i);
    stream += token;
  }
  stream += "<END>";
  fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
  std::size_t sent = 0;
  auto sendMore = [&] {
    while (sent < stream.size()) {
      const ssize_t n =
          write(Master, stream.data() + sent, std::min<std::size_t>(65536, stream.size() - sent));
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  };
  std::size_t sentWhileOpen = 0;
  long wakeupsWhileHeld = 0;
  QTimer::singleShot(100, [&] {
    QDialog dialog;
    QTimer::singleShot(50, [&] {
      sendMore();
      // Held back: the kernel and the queue are full, and stay so while the dialog is open.
      const long wakeups = Loop.Watch()->ReadWakeups;
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
      while (std::chrono::steady_clock::now() < until) {
        sendMore();
        QApplication::processEvents(QEventLoop::AllEvents, 50);
      }
      sentWhileOpen = sent;
      wakeupsWhileHeld = Loop.Watch()->ReadWakeups - wakeups;
      dialog.accept();
    });
    dialog.exec();
  });
  // After the dialog: the rest as room comes, then a quit once the end is on the screen.
  QTimer feeder;
  QObject::connect(&feeder, &QTimer::timeout, [&] {
    sendMore();
    if (sent == stream.size() &&
        Row(TTermWindowView(*App->MainWindow).Lines->CurRow - 1).find("<END>") != std::string::npos)
      Loop.PostQuitMessage(0);
  });
  QTimer::singleShot(200, [&] { feeder.start(5); });
  QTimer::singleShot(60000, [&] { Loop.PostQuitMessage(0); });  // only if it never gets there
  App->Run();
  EXPECT_LT(sentWhileOpen, stream.size() - 4096) << "the host was held back while the dialog was open";
  EXPECT_LT(wakeupsWhileHeld, 20) << "no spinning on a descriptor the driver may not read";
  ASSERT_EQ(sent, stream.size());
  std::vector<std::string> shown;
  for (int r = 0; r < 60; ++r) shown.push_back(Row(r));
  EXPECT_EQ(shown, ScreenOf(stream));
}

TEST_F(QtLoopTest, ADeviceThatGoesAwayIsLetGoAndTheLoopStillSleeps) {
  QTimer::singleShot(200, [this] { HostSends("last words"); });
  QTimer::singleShot(400, [this] {
    close(Master);  // the other end hangs up: the slave reports a hang-up for ever
    Master = -1;
  });
  long pollsAtHangUp = 0;
  QTimer::singleShot(600, [this, &pollsAtHangUp] { pollsAtHangUp = App->Polls; });
  QuitAfter(1600);
  App->Run();
  EXPECT_EQ(Row(0), "last words");
  EXPECT_EQ(Loop.Watch()->WatchedDescriptor(), -1);
  EXPECT_LT(App->Polls - pollsAtHangUp, 100) << "no spinning on a descriptor that is gone";
}

}  // namespace
}  // namespace tavlin::testing

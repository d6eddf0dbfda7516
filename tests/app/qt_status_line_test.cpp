// The status line on Qt: a status bar under the client area, not in it, showing what the window
// reports after each poll.
#include <QLabel>
#include <QMainWindow>

#include "platform/qt/qt_status_line.h"
#include "tests/app/qt_fixture.h"

namespace tavlin::testing {
namespace {

class QtStatusLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    Comm.Devices[0] = "/dev/ttyUSB0";
  }
  void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  TempDir Dir;
  TQtEventLoop Loop;
  TInMemoryComm Comm;
  TFakeClock Clock;
  TScriptedBox Box;
  TCountingBell Bell;
  TTermSettings Settings;
};

TEST_F(QtStatusLineTest, UnderTheClientAreaWhichKeepsItsSize) {
  // Both small enough for any screen, so that neither is cut to fit one.
  TQtStatusLine line;
  TQtWindowHost host(Loop);
  host.InitialRows = 10;
  host.SetStatusBar(line.Bar());
  TTermApp app("Comm", TTermWindowDeps{host, Comm, Clock, Box, Bell, Settings, nullptr, nullptr, &line},
               Loop);
  app.InitInstance();
  TInMemoryComm plainComm;
  TQtWindowHost plain(Loop);
  plain.InitialRows = 10;
  TTermApp plainApp("Comm", TTermWindowDeps{plain, plainComm, Clock, Box, Bell, Settings}, Loop);
  plainApp.InitInstance();
  Settle();
  app.MainWindow->PollComm();
  Settle();

  EXPECT_EQ(host.View()->size(), plain.View()->size()) << "the screen keeps its size";
  QMainWindow* frame = host.FrameWindow();
  ASSERT_EQ(frame->statusBar(), line.Bar());
  const QRect view(host.View()->mapTo(frame, QPoint(0, 0)), host.View()->size());
  const QRect bar = line.Bar()->geometry();
  EXPECT_GE(bar.top(), view.bottom()) << "outside the client area";
  EXPECT_TRUE(line.Bar()->isVisible());

  EXPECT_EQ(line.Text(TStatusField::Port), "Com1 /dev/ttyUSB0");
  EXPECT_EQ(line.Text(TStatusField::Line), "2400 8N1");
  EXPECT_EQ(line.Text(TStatusField::PortState), "open");
  EXPECT_EQ(line.Text(TStatusField::LostBytes), "") << "hidden while nothing is lost";
  EXPECT_EQ(line.Text(TStatusField::InputMode), "Off HZ");
  // The fields in their order from the left; the input mode at the right end.
  auto x = [&](TStatusField f) {
    return line.Bar()->findChild<QLabel*>(QStringLiteral("StatusField%1").arg(static_cast<int>(f)))->x();
  };
  EXPECT_LT(x(TStatusField::Port), x(TStatusField::Line));
  EXPECT_LT(x(TStatusField::Line), x(TStatusField::PortState));
  EXPECT_GT(x(TStatusField::InputMode), x(TStatusField::PortState));
  EXPECT_EQ(line.Text(TStatusField::Terminal), "GB2312, Tavlin 80x60");
  EXPECT_GT(x(TStatusField::Terminal), x(TStatusField::PortState));
  EXPECT_LT(x(TStatusField::Terminal), x(TStatusField::InputMode));

  Comm.LostBytes = 3;
  host.Deliver(WM_COMMAND, CM_HZON);
  app.MainWindow->PollComm();
  EXPECT_EQ(line.Text(TStatusField::LostBytes), "3 bytes lost");
  EXPECT_EQ(line.Text(TStatusField::InputMode), "HZ on");
}

TEST_F(QtStatusLineTest, ABarNoWindowTookIsLetGoWithTheLine) {
  auto line = std::make_unique<TQtStatusLine>();
  QPointer<QStatusBar> bar = line->Bar();
  line->SetField(TStatusField::PortState, "open");
  EXPECT_EQ(line->Text(TStatusField::PortState), "open");
  line.reset();
  EXPECT_TRUE(bar.isNull());
}

// The window goes first (its frame owns the bar); the line outlives it without harm.
TEST_F(QtStatusLineTest, TheLineOutlivesItsWindow) {
  TQtStatusLine line;
  {
    TQtWindowHost host(Loop);
    host.SetStatusBar(line.Bar());
    TTermApp app("Comm", TTermWindowDeps{host, Comm, Clock, Box, Bell, Settings, nullptr, nullptr, &line},
                 Loop);
    app.InitInstance();
    Settle();
  }
  Settle();
  line.SetField(TStatusField::PortState, "device gone");
  EXPECT_EQ(line.Text(TStatusField::PortState), "");
}

}  // namespace
}  // namespace tavlin::testing

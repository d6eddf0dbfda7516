// The application loads the settings record once, from the file as the program read it at start;
// the window takes the record from there and does not read Tavlin.ini again.
#include <fstream>

#include "app/term_app.h"
#include "platform/testing/recording_event_loop.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

class TermAppTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Host.Loop = &Loop;
    Host.ClientRect = TRect{0, 0, 640, 480};
  }
  void TearDown() override {
    if (App) App->MainWindow.reset();
  }
  static void WriteIni(const std::string& port) {
    std::ofstream("Tavlin.ini") << "[Terminal Setting]\nComm Port=" << port << "\n";
  }
  void Make(const TProfileText* startFile) {
    TTermWindowDeps deps{Host, Comm, Clock, Box, Bell, Settings, nullptr, &Loop};
    deps.StartSettingsFile = startFile;
    App = std::make_unique<TTermApp>("Comm", deps, Loop);
  }

  TRecordingEventLoop Loop;
  std::unique_ptr<TTermApp> App;
};

TEST_F(TermAppTest, TheWindowTakesTheRecordOfTheFileAsReadAtStart) {
  WriteIni("3");
  const TProfileText start = ReadPrivateProfile(CurrentIniPath());
  WriteIni("2");  // changed on disk since: not read again
  Make(&start);
  App->LoadSettingsOnce();
  EXPECT_EQ(Settings.CommPort, '3');
  // Once: a record changed since is not loaded over.
  Settings.CommPort = '4';
  App->InitInstance();
  EXPECT_EQ(Settings.CommPort, '4');
  ASSERT_FALSE(Comm.OpenCalls.empty());
  EXPECT_EQ(Comm.OpenCalls.front(), "Com4");
}

TEST_F(TermAppTest, WithoutAStartFileTheFileOfTheCurrentFolderIsLoadedAtInit) {
  WriteIni("2");
  Make(nullptr);
  App->InitInstance();
  EXPECT_EQ(Settings.CommPort, '2');
  ASSERT_FALSE(Comm.OpenCalls.empty());
  EXPECT_EQ(Comm.OpenCalls.front(), "Com2");
}

}  // namespace
}  // namespace tavlin::testing

// The session ending without the menu (a signal, the desktop's session ending), wherever the window
// is: it closes as Quit with "No" does, once the loop has it back. The settings are saved, the port
// is closed without a hang-up (DTR untouched), no question is asked, and the program ends with 0.
#include <fstream>
#include <functional>

#include "app/term_app.h"
#include "platform/testing/recording_event_loop.h"
#include "platform/testing/scripted_dialog_host.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

class SessionEndTest;

struct TWhere {
  const char* Name;
  // Sets things up so that the session ends at that place: App->EndSession() is called from there.
  std::function<void(SessionEndTest&)> Arrange;
  std::size_t BoxesShown;  // message boxes seen, the one open at the end included
};

void PrintTo(const TWhere& w, std::ostream* os) { *os << w.Name; }

class SessionEndTest : public WindowTest, public ::testing::WithParamInterface<TWhere> {
 public:
  // For the cases' set-ups.
  using WindowTest::Box;
  using WindowTest::Comm;
  using WindowTest::Command;
  using WindowTest::Dir;

  void SetUp() override {
    WindowTest::SetUp();
    Host.Loop = &Loop;
    Host.ClientRect = TRect{0, 0, 640, 480};
    App = std::make_unique<TTermApp>(
        "Comm", TTermWindowDeps{Host, Comm, Clock, Box, Bell, Settings, &Dialogs, &Loop}, Loop);
  }
  void EndSession() { App->EndSession(); }
  void LongDumpFile() {
    std::ofstream file("big.txt", std::ios::binary);
    for (int i = 0; i < 2000; ++i) file << "a line that fills the queue quickly\n";
  }

  TScriptedDialogHost Dialogs;
  TRecordingEventLoop Loop;
  std::unique_ptr<TTermApp> App;
};

TEST_P(SessionEndTest, ClosesAsQuitWithNo) {
  App->InitInstance();
  ASSERT_GE(TTermWindowView(*App->MainWindow).Port.PortId(), 0);
  const int port = TTermWindowView(*App->MainWindow).Port.PortId();
  Settings.PhoneNumber = "5551843";  // dialled in this run
  GetParam().Arrange(*this);
  EXPECT_EQ(App->Run(), 0);
  EXPECT_TRUE(App->MainWindow->Destroyed());
  EXPECT_TRUE(Comm.DtrCalls.empty()) << "the line was hung up";
  EXPECT_EQ(Comm.CloseCalls, std::vector<int>{port});
  EXPECT_EQ(Box.Shown.size(), GetParam().BoxesShown);
  TTermSettings saved;
  LoadSettings(saved, (Dir.Path / IniFileName).string());
  EXPECT_EQ(saved.PhoneNumber, "5551843");
}

INSTANTIATE_TEST_SUITE_P(
    Places, SessionEndTest,
    ::testing::Values(TWhere{"WhileIdle",
                             [](SessionEndTest& t) { t.Loop.Arriving.push_back([&t] { t.EndSession(); }); },
                             0},
                      // The close query's box is closed by the ending session, as Cancel would close it.
                      TWhere{"WhileTheCloseQueryIsOpen",
                             [](SessionEndTest& t) {
                               t.Box.Answer = IDCANCEL;
                               t.Box.WhileOpen = [&t] { t.EndSession(); };
                               t.Loop.Waiting.push_back([&t] { t.Command(CM_QUIT); });
                             },
                             1},
                      TWhere{"WhileADialogIsOpen",
                             [](SessionEndTest& t) {
                               t.Dialogs.ExpectDialog("DIAL", false, [&t](TDialogEdits&) { t.EndSession(); });
                               t.Loop.Waiting.push_back([&t] { t.Command(CM_DIAL); });
                             },
                             0},
                      TWhere{"DuringAFileDump",
                             [](SessionEndTest& t) {
                               t.LongDumpFile();
                               t.Comm.HoldTransmit = true;
                               t.Comm.DrainPerPump = 0;  // the dump waits for room
                               t.Dialogs.ExpectFileDialog(TFileDialogForm::Open,
                                                          (t.Dir.Path / "big.txt").string());
                               t.Loop.Waiting.push_back([&t] { t.Command(CM_FILEDUMP); });
                               t.Loop.Arriving.push_back([&t] {
                                 EXPECT_TRUE(TTermWindowView(*t.App->MainWindow).DumpRunning);
                                 t.EndSession();
                               });
                             },
                             0}),
    [](const auto& info) { return std::string(info.param.Name); });

// Yes in the close query stays Yes: a session that ends just then does not undo the hang-up.
TEST_F(SessionEndTest, YesChosenBeforeTheEndStillHangsUp) {
  App->InitInstance();
  Box.Answer = IDYES;
  Box.WhileOpen = [this] { EndSession(); };
  Loop.Waiting.push_back([this] { Command(CM_QUIT); });
  EXPECT_EQ(App->Run(), 0);
  EXPECT_TRUE(App->MainWindow->Destroyed());
  EXPECT_FALSE(Comm.DtrCalls.empty());
}

}  // namespace
}  // namespace tavlin::testing

// Lines beyond the serial port, as a user has them: the real tavlin with a modem on the internet as
// Com1, dialling a real telnet server (inetutils' telnetd with a shell, run per connection as inetd
// would) through the Dial dialog; the screen read back through Screen save.
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/desktop.h"
#include "tests/support/inetd.h"
#include "tests/support/processes.h"
#include "tests/support/tavlin_run.h"

namespace tavlin::testing {
namespace {

constexpr std::chrono::milliseconds Patience = std::chrono::seconds(20);
constexpr const char* Telnetd = "/usr/sbin/telnetd";

class TInternetModemE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::access(Telnetd, X_OK), 0) << Telnetd << " missing: scripts/setup installs inetutils-telnetd";
    Host = std::make_unique<TInetd>(std::vector<std::string>{Telnetd, "-h", "-E", "/bin/sh"});
    ASSERT_NE(Host->Port(), 0);
    ASSERT_TRUE(Desktop.Start(Dir.Path())) << Desktop.Error();
    fs::create_directories(Dir.Path() / "work");
    Tavlin = std::make_unique<TTavlinRun>(Desktop, Dir.Path() / "work", "modem://",
                                          TTavlinOptions{.Stderr = Dir.Path() / "tavlin.err"});
    ASSERT_TRUE(Tavlin->Process().Started()) << Tavlin->Process().Error();
    const auto main = Tavlin->WaitMainWindow(Patience);
    ASSERT_TRUE(main) << "no main window: " << ReadFile(Dir.Path() / "tavlin.err");
    Main = *main;
  }
  void TearDown() override {
    if (HasFailure() && Desktop.Ok())
      std::cerr << "tavlin's errors: " << ReadFile(Dir.Path() / "tavlin.err") << "\n";
    Tavlin.reset();
    Desktop.Stop();
  }

  // The menu's item by its access key, once the pop-up is there.
  void Choose(const std::string& altKey, const std::string& itemKey) {
    ASSERT_TRUE(Tavlin->ChooseMenu(altKey, itemKey, Patience)) << "no menu";
  }
  void Dial(const std::string& number) {
    ASSERT_NO_FATAL_FAILURE(Choose("alt+c", "d"));
    const auto dialog = Desktop.WaitWindow("Dial", Patience);
    ASSERT_TRUE(dialog && Desktop.WaitFocus(*dialog, Patience)) << "no Dial dialog";
    ASSERT_TRUE(Desktop.Type(number));
    ASSERT_TRUE(Desktop.Key("Return"));
    ASSERT_TRUE(Desktop.WaitWindowGone("Dial", Patience));
  }
  // The screen's text, through Screen save, until it holds want.
  std::string ScreenUntil(const std::string& want) {
    std::string screen;
    WaitUntil(
        [&] {
          const fs::path file = Dir.Path() / ("screen" + std::to_string(++Saves) + ".txt");
          screen = Tavlin->SaveScreen(file);
          return screen.find(want) != std::string::npos;
        },
        Patience);
    return screen;
  }

  TTempDir Dir;
  TDesktop Desktop;
  std::unique_ptr<TInetd> Host;
  std::unique_ptr<TTavlinRun> Tavlin;
  unsigned long Main = 0;
  int Saves = 0;
};

TEST_F(TInternetModemE2E, DialAHostTalkHangUpAndARefusedPortIsBusy) {
  // The modem's initial sequence is the modem's own: it answers OK.
  EXPECT_NE(ScreenUntil("OK").find("ATZ"), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(Dial("127.0.0.1:" + std::to_string(Host->Port())));
  std::string screen = ScreenUntil("# ");
  EXPECT_NE(screen.find("CONNECT 2400"), std::string::npos) << screen;
  ASSERT_TRUE(Desktop.Focus(Main));
  ASSERT_TRUE(Desktop.Type("echo sum=$((40+2)) $TERM"));
  ASSERT_TRUE(Desktop.Key("Return"));
  screen = ScreenUntil("sum=42 ansi");
  EXPECT_NE(screen.find("sum=42 ansi"), std::string::npos) << "the shell's answer, over telnet: " << screen;

  // Hang Up drops DTR: the modem ends the call.
  ASSERT_NO_FATAL_FAILURE(Choose("alt+c", "h"));
  screen = ScreenUntil("NO CARRIER");
  EXPECT_NE(screen.find("NO CARRIER"), std::string::npos) << screen;

  uint16_t closed;
  {
    TInetd gone({"/bin/true"});
    closed = gone.Port();
  }
  ASSERT_NO_FATAL_FAILURE(Dial("127.0.0.1:" + std::to_string(closed)));
  screen = ScreenUntil("BUSY");
  EXPECT_NE(screen.find("BUSY"), std::string::npos) << screen;
}

}  // namespace
}  // namespace tavlin::testing

namespace tavlin::testing {
namespace {

// A program as the line runs when the user names it, and not when a file others can write does.
TEST(TProgramLineE2E, RunFromTheCommandLineRefusedFromAFileOthersCanWrite) {
  TTempDir dir;
  TDesktop desktop;
  ASSERT_TRUE(desktop.Start(dir.Path())) << desktop.Error();
  struct TCase {
    const char* What;
    bool FromCommandLine;
    bool Runs;
  } cases[] = {{"from the command line", true, true}, {"from a group-writable Tavlin.ini", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const fs::path work = dir.Path() / (c.FromCommandLine ? "cli" : "ini");
    fs::create_directories(work);
    const std::string program = "exec:sh -c 'echo ran > " + (work / "ran.txt").string() + "; sleep 30'";
    if (!c.FromCommandLine) {
      WriteFile(work / "Tavlin.ini", "[Terminal Setting]\nComm Port=1\n[Ports]\nCom1=" + program + "\n");
      fs::permissions(work / "Tavlin.ini", fs::perms(0664));
    }
    auto tavlin = std::make_unique<TTavlinRun>(desktop, work, c.FromCommandLine ? program : "",
                                               TTavlinOptions{.Stderr = work / "tavlin.err"});
    ASSERT_TRUE(tavlin->WaitMainWindow(Patience)) << ReadFile(work / "tavlin.err");
    const bool ran = WaitUntil([&] { return fs::exists(work / "ran.txt"); }, c.Runs ? Patience : 1500ms);
    EXPECT_EQ(ran, c.Runs) << ReadFile(work / "tavlin.err");
    if (!c.Runs) {
      EXPECT_NE(ReadFile(work / "tavlin.err").find("Com1=" + program + " is not run: "), std::string::npos)
          << ReadFile(work / "tavlin.err");
    }
    EXPECT_EQ(tavlin->Quit(Patience), 0);
  }
  desktop.Stop();
}

}  // namespace
}  // namespace tavlin::testing

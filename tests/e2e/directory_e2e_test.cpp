// The dialling directory as a user has it: the real tavlin with a modem on the internet as Com1 and
// a real telnet server (inetutils' telnetd with a shell); one entry dialled through the modem, one
// opened as the port's own telnet line, both chosen in the Directory dialog with the keyboard.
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

class TDirectoryE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::access(Telnetd, X_OK), 0) << Telnetd << " missing: scripts/setup installs inetutils-telnetd";
    Host = std::make_unique<TInetd>(std::vector<std::string>{Telnetd, "-h", "-E", "/bin/sh"});
    ASSERT_NE(Host->Port(), 0);
    ASSERT_TRUE(Desktop.Start(Dir.Path())) << Desktop.Error();
    fs::create_directories(Dir.Path() / "work");
    const std::string address = "127.0.0.1:" + std::to_string(Host->Port());
    WriteFile(Dir.Path() / "work" / "Tavlin.ini",
              "[Directory]\nBy modem=" + address + "\nDirect=telnet://" + address + "\n");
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

  void Choose(const std::string& altKey, const std::string& itemKey) {
    ASSERT_TRUE(Tavlin->ChooseMenu(altKey, itemKey, Patience)) << "no menu";
  }
  // Communication > Directory, the entry `down` rows below the first chosen with the arrow key, Dial.
  void DialEntry(int down) {
    ASSERT_NO_FATAL_FAILURE(Choose("alt+c", "t"));
    const auto dialog = Desktop.WaitWindow("Directory", Patience);
    ASSERT_TRUE(dialog && Desktop.WaitFocus(*dialog, Patience)) << "no Directory dialog";
    for (int i = 0; i < down; ++i) ASSERT_TRUE(Desktop.Key("Down"));
    ASSERT_TRUE(Desktop.Key("Return"));
    ASSERT_TRUE(Desktop.WaitWindowGone("Directory", Patience));
  }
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
  void Ask(const std::string& command, const std::string& answer) {
    ASSERT_TRUE(Desktop.Focus(Main));
    ASSERT_TRUE(Desktop.Type(command));
    ASSERT_TRUE(Desktop.Key("Return"));
    const std::string screen = ScreenUntil(answer);
    EXPECT_NE(screen.find(answer), std::string::npos) << screen;
  }

  TTempDir Dir;
  TDesktop Desktop;
  std::unique_ptr<TInetd> Host;
  std::unique_ptr<TTavlinRun> Tavlin;
  unsigned long Main = 0;
  int Saves = 0;
};

TEST_F(TDirectoryE2E, AnEntryThroughTheModemAndOneAsThePortsOwnLine) {
  ScreenUntil("OK");  // the modem's answer to its initial sequence
  ASSERT_NO_FATAL_FAILURE(DialEntry(0));
  const std::string connected = ScreenUntil("# ");
  EXPECT_NE(connected.find("ATDT127.0.0.1:"), std::string::npos) << connected;
  EXPECT_NE(connected.find("CONNECT"), std::string::npos) << connected;
  ASSERT_NO_FATAL_FAILURE(Ask("echo one=$((40+2))", "one=42"));
  ASSERT_NO_FATAL_FAILURE(Choose("alt+c", "h"));
  ScreenUntil("NO CARRIER");

  // The second entry: the port is that telnet line now, the modem gone for this run.
  ASSERT_NO_FATAL_FAILURE(DialEntry(1));
  ASSERT_NO_FATAL_FAILURE(Ask("echo two=$((40+3)) $TERM", "two=43 ansi"));
  const std::string screen = ScreenUntil("two=43 ansi");
  std::size_t dials = 0;
  for (std::size_t at = screen.find("CONNECT"); at != std::string::npos; at = screen.find("CONNECT", at + 1))
    ++dials;
  EXPECT_EQ(dials, 1u) << "the second entry is no dial of the modem: " << screen;
  // The line was for this run: the file keeps its entries and gains no port.
  EXPECT_EQ(Tavlin->Quit(Patience), 0);
  const std::string ini = ReadFile(Dir.Path() / "work" / "Tavlin.ini");
  EXPECT_NE(ini.find("By modem=127.0.0.1:"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Direct=telnet://127.0.0.1:"), std::string::npos) << ini;
  EXPECT_EQ(ini.find("[Ports]"), std::string::npos) << ini;
}

}  // namespace
}  // namespace tavlin::testing

namespace tavlin::testing {
namespace {

// `tavlin ENTRY` with an exec: entry: the command is the settings file's, not the command line's, so
// a Tavlin.ini others may write does not get it run, and standard error says why.
TEST(TDirectoryTargetE2E, AProgramEntryFromAFileOthersCanWriteIsNotRun) {
  TTempDir dir;
  TDesktop desktop;
  ASSERT_TRUE(desktop.Start(dir.Path())) << desktop.Error();
  const fs::path work = dir.Path() / "work";
  fs::create_directories(work);
  const std::string program = "exec:sh -c 'echo ran > " + (work / "ran.txt").string() + "; sleep 30'";
  WriteFile(work / "Tavlin.ini", "[Directory]\nShell=" + program + "\n");
  fs::permissions(work / "Tavlin.ini", fs::perms(0664));
  auto tavlin = std::make_unique<TTavlinRun>(
      desktop, work, "", TTavlinOptions{.Args = {"Shell"}, .Stderr = work / "tavlin.err"});
  ASSERT_TRUE(tavlin->WaitMainWindow(Patience)) << ReadFile(work / "tavlin.err");
  EXPECT_FALSE(WaitUntil([&] { return fs::exists(work / "ran.txt"); }, std::chrono::milliseconds(1500)))
      << "the file's program ran";
  EXPECT_NE(ReadFile(work / "tavlin.err").find("Com1=" + program + " is not run: "), std::string::npos)
      << ReadFile(work / "tavlin.err");
  EXPECT_EQ(tavlin->Quit(Patience), 0);
  desktop.Stop();
}

}  // namespace
}  // namespace tavlin::testing

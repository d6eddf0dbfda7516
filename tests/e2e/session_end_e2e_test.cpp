// Ending without the menu: a signal from the desktop or the shell, or the X server going away with the
// session, ends Tavlin as Quit with "No" does: the settings saved (the number dialled is in Tavlin.ini),
// nothing more sent to the line, exit code 0. Also while a dialog or the quit box is open, or a file
// dump is running.
#include <signal.h>

#include <functional>

#include "tests/e2e/tavlin_session.h"

namespace tavlin::testing {
namespace {

class TSessionEndE2E;

struct TEndCase {
  std::string Name;
  // Brings the terminal where the session is to end (a dialog open, a dump running); may be empty.
  std::function<void(TSessionEndE2E&)> Before;
  // Ends the session.
  std::function<void(TSessionEndE2E&)> End;
  bool LineQuietAfterDial = true;  // nothing reaches the host after the dial
};

void PrintTo(const TEndCase& c, std::ostream* os) { *os << c.Name; }

class TSessionEndE2E : public TTavlinSession, public ::testing::WithParamInterface<TEndCase> {
 public:
  void Signal(int sig) { ASSERT_EQ(::kill(Terminal().Pid(), sig), 0); }
  void StopTheXServer() { Desktop.Stop(); }
  void OpenDialog(const std::string& menu, const std::string& item, const std::string& caption) {
    ChooseMenu(menu, item);
    ASSERT_NE(WaitDialog(caption), 0u);
  }
  // A dump to a line that takes a few hundred bytes a second: it is running when the session ends.
  void StartSlowDump() {
    std::string file;
    for (int i = 0; i < 20000; ++i) file += "dump line " + std::to_string(i) + "\n";
    ASSERT_TRUE(WriteFile(Dir() + "/slow.txt", file));
    Tap.SetSpeedToHost(300);
    ChooseMenu("alt+s", "f");
    ASSERT_NE(WaitDialog("File Open"), 0u);
    ASSERT_TRUE(Desktop.Type(Dir() + "/slow.txt"));
    ASSERT_TRUE(Desktop.Key("Return"));
    ASSERT_NE(WaitDialog("File dump"), 0u);
  }
};

TEST_P(TSessionEndE2E, SavesTheSettingsSendsNothingMoreAndExitsWithZero) {
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  const std::string afterDial = HostRecord();
  ASSERT_TRUE(afterDial.ends_with("ATDT5551843\r\n")) << afterDial;
  if (GetParam().Before) {
    ASSERT_NO_FATAL_FAILURE(GetParam().Before(*this));
  }
  ASSERT_NO_FATAL_FAILURE(GetParam().End(*this));
  const auto status = Terminal().Wait(Patience);
  ASSERT_TRUE(status) << "tavlin did not end";
  EXPECT_EQ(*status, 0) << DescribeStatus(*status) << "; its errors: " << ReadFile(Dir() + "/tavlin.err");
  const std::string ini = ReadFile(Dir() + "/Tavlin.ini");
  EXPECT_EQ(IniValue(ini, "Dialing", "PhoneNumber"), "5551843") << ini;
  if (GetParam().LineQuietAfterDial) {
    WaitHostQuiet();
    EXPECT_EQ(HostRecord(), afterDial) << "the terminal sent more after the dial";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, TSessionEndE2E,
    ::testing::Values(TEndCase{"Sigterm", {}, [](TSessionEndE2E& t) { t.Signal(SIGTERM); }},
                      TEndCase{"Sighup", {}, [](TSessionEndE2E& t) { t.Signal(SIGHUP); }},
                      TEndCase{"Sigint", {}, [](TSessionEndE2E& t) { t.Signal(SIGINT); }},
                      TEndCase{"SigtermWhileTheQuitBoxIsOpen",
                               [](TSessionEndE2E& t) { t.OpenDialog("alt+c", "q", "Exit"); },
                               [](TSessionEndE2E& t) { t.Signal(SIGTERM); }},
                      TEndCase{"SigtermWhileTheDialDialogIsOpen",
                               [](TSessionEndE2E& t) { t.OpenDialog("alt+c", "d", "Dial"); },
                               [](TSessionEndE2E& t) { t.Signal(SIGTERM); }},
                      TEndCase{"SighupDuringAFileDump", [](TSessionEndE2E& t) { t.StartSlowDump(); },
                               [](TSessionEndE2E& t) { t.Signal(SIGHUP); }, false},
                      TEndCase{"TheXServerGoesAway", {}, [](TSessionEndE2E& t) { t.StopTheXServer(); }}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace tavlin::testing

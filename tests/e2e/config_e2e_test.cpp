// Communication > Configure ...: the radio groups by keyboard; the new line settings are on the
// terminal's device at once, the port stays open, and the choice is saved at exit.
#include "tests/e2e/tavlin_session.h"

namespace tavlin::testing {
namespace {

using TConfigE2E = TTavlinSession;

TEST_F(TConfigE2E, NewLineSettingsTakeEffectAtOnceOnTheOpenPortAndAreSaved) {
  // The defaults: 2400 baud, no parity, 8 data bits, 1 stop bit.
  EXPECT_EQ(Tap.TerminalBaud(), 2400u);
  EXPECT_EQ(Tap.TerminalFraming(), "8N1");

  // The dialog opens on the baud group's chosen button; an arrow key chooses its neighbour ("9600"
  // below "2400"). Tab goes from group to group in the order baud, parity, port, stop bits: Up makes
  // the parity "Odd", Right the stop bits "2".
  ChooseMenu("alt+c", "c");
  const unsigned long dialog = WaitDialog("Configuration");
  ASSERT_NE(dialog, 0u);
  Desktop.Shot(dialog, Dir() + "/configuration.ppm");
  for (const char* key : {"Down", "Tab", "Up", "Tab", "Tab", "Right", "Return"})
    ASSERT_TRUE(Desktop.Key(key)) << Desktop.Error();
  WaitDialogGone("Configuration");
  // A pseudo-terminal keeps the speed and stop bits it is given; its parity is always none.
  EXPECT_TRUE(
      WaitUntil([&] { return Tap.TerminalBaud() == 9600 && Tap.TerminalFraming() == "8N2"; }, Patience))
      << "the device has " << Tap.TerminalBaud() << " baud " << Tap.TerminalFraming();

  // The port stayed open: what is typed still reaches the host.
  const std::string before = HostRecord();
  FocusMain();
  ASSERT_TRUE(Desktop.Type("x"));
  EXPECT_TRUE(WaitRecordEndsWith(before + "x"));

  // Quit, No: no hang-up, but the settings are saved all the same.
  ChooseMenu("alt+c", "q");
  ASSERT_NE(WaitDialog("Exit"), 0u);
  ASSERT_TRUE(Desktop.Key("n"));
  const auto status = Terminal().Wait(Patience);
  ASSERT_TRUE(status) << "tavlin did not end after No";
  EXPECT_EQ(*status, 0) << DescribeStatus(*status);
  const std::string ini = ReadFile(Dir() + "/Tavlin.ini");
  EXPECT_NE(ini.find("Baud=96"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Parity=o"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Stop Bits=2"), std::string::npos) << ini;
  EXPECT_NE(ini.find("Comm Port=1"), std::string::npos) << ini;
}

// Tavlin.ini saves Com2 and no speed; the command line names Com1 at 115200. The session's set-up
// has seen the modem string arrive on Com1's line; standard error says whose port this is; the
// Configuration dialog shows no baud rate for a line at 115200, and 9600 chosen there is on the line
// at once; the file keeps its own port.
class TDeviceOverSavedPortE2E : public TTavlinSession {
 protected:
  void BeforeTerminal() override {
    ASSERT_TRUE(WriteFile(Dir() + "/Tavlin.ini", "[Terminal Setting]\nComm Port=2\n"));
    TerminalArgs = {"--device", "COM1=" + Tap.TerminalDevice() + ",115200"};
  }
};

TEST_F(TDeviceOverSavedPortE2E, TheDevicesPortIsUsedToldAndItsSpeedChangedInTheDialog) {
  EXPECT_NE(
      ReadFile(Dir() + "/tavlin.err")
          .find("tavlin: Com1 " + Tap.TerminalDevice() + " is the port for this run (--device), not Com2"),
      std::string::npos)
      << ReadFile(Dir() + "/tavlin.err");
  EXPECT_EQ(Tap.TerminalBaud(), 115200u);

  // No baud button is selected: the first one has the focus; Down moves it to the one below (4800),
  // Right to its neighbour (9600), and Space selects that.
  ChooseMenu("alt+c", "c");
  const unsigned long dialog = WaitDialog("Configuration");
  ASSERT_NE(dialog, 0u);
  Desktop.Shot(dialog, Dir() + "/configuration-115200.ppm");
  for (const char* key : {"Down", "Right", "space", "Return"})
    ASSERT_TRUE(Desktop.Key(key)) << Desktop.Error();
  WaitDialogGone("Configuration");
  EXPECT_TRUE(WaitUntil([&] { return Tap.TerminalBaud() == 9600; }, Patience))
      << "the device has " << Tap.TerminalBaud() << " baud";
  const std::string before = HostRecord();
  FocusMain();
  ASSERT_TRUE(Desktop.Type("x"));
  EXPECT_TRUE(WaitRecordEndsWith(before + "x")) << "the same port, still open";

  ChooseMenu("alt+c", "q");
  ASSERT_NE(WaitDialog("Exit"), 0u);
  ASSERT_TRUE(Desktop.Key("n"));
  const auto status = Terminal().Wait(Patience);
  ASSERT_TRUE(status);
  const std::string ini = ReadFile(Dir() + "/Tavlin.ini");
  EXPECT_EQ(IniValue(ini, "Terminal Setting", "Comm Port"), "2") << ini;
  EXPECT_EQ(IniValue(ini, "Terminal Setting", "Baud"), "96") << ini;
}

}  // namespace
}  // namespace tavlin::testing

// The modem commands and quitting, as a user does them: menus by their Alt keys, the Dial dialog and
// the quit box by keyboard.
#include <thread>

#include "tests/e2e/tavlin_session.h"

namespace tavlin::testing {
namespace {

using TModemE2E = TTavlinSession;

TEST_F(TModemE2E, InitialiseAndDialReachTheHostAndItsGreetingTheScreen) {
  // The set-up step has sent the initial sequence once already.
  EXPECT_EQ(HostRecord(), "ATZ\r");

  ChooseMenu("alt+c", "i");
  ASSERT_TRUE(WaitRecordSize(8));
  EXPECT_EQ(HostRecord(), "ATZ\rATZ\r");

  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  ASSERT_TRUE(WaitRecordSize(8 + 13));
  EXPECT_EQ(HostRecord(), "ATZ\rATZ\rATDT5551843\r\n");

  const std::string fromHost = Tap.FromHost();
  EXPECT_NE(fromHost.find("CONNECT 2400\r\n"), std::string::npos);
  // The greeting clears the screen and puts the host's name, in HZ and inverse, on row 2.
  const TScreenModel model = Model();
  ASSERT_EQ(model.Lines.size(), 60u);
  EXPECT_NE(model.Lines[1].Text.find("Tavlin HZ Host"), std::string::npos) << model.Lines[1].Text;
  EXPECT_NE(model.Lines[1].Text.find("~{"), std::string::npos);
  EXPECT_FALSE(model.Lines[1].Spans.empty());

  // Dial again and cancel: the stored number is offered, nothing goes to the line. The next command's
  // bytes follow the dial's directly.
  ChooseMenu("alt+c", "d");
  ASSERT_NE(WaitDialog("Dial"), 0u);
  ASSERT_TRUE(Desktop.Key("Escape"));
  WaitDialogGone("Dial");
  ChooseMenu("alt+c", "i");
  ASSERT_TRUE(WaitRecordSize(8 + 13 + 4));
  EXPECT_EQ(HostRecord(), "ATZ\rATZ\rATDT5551843\r\nATZ\r");
}

TEST_F(TModemE2E, QuitWithYesEndsTheProgramAndKeepsTheDialledNumber) {
  ASSERT_NO_FATAL_FAILURE(Dial("0123456789"));
  ASSERT_TRUE(WaitRecordEndsWith("ATDT0123456789\r\n"));

  // Cancel in "Quit with Hang Up?" keeps the terminal.
  ChooseMenu("alt+c", "q");
  ASSERT_NE(WaitDialog("Exit"), 0u);
  ASSERT_TRUE(Desktop.Key("Escape"));
  WaitDialogGone("Exit");
  ASSERT_TRUE(Terminal().Running()) << "tavlin ended on Cancel";
  ChooseMenu("alt+c", "i");
  ASSERT_TRUE(WaitRecordEndsWith("ATDT0123456789\r\nATZ\r")) << "the terminal did not go on after Cancel";

  ChooseMenu("alt+c", "q");
  ASSERT_NE(WaitDialog("Exit"), 0u);
  ASSERT_TRUE(Desktop.Key("y"));
  const auto status = Terminal().Wait(Patience);
  ASSERT_TRUE(status) << "tavlin did not end after Yes";
  EXPECT_EQ(*status, 0) << DescribeStatus(*status) << "; its errors: " << ReadFile(Dir() + "/tavlin.err");

  const std::string ini = ReadFile(Dir() + "/Tavlin.ini");
  EXPECT_EQ(IniValue(ini, "Dialing", "PhoneNumber"), "0123456789") << ini;
  EXPECT_EQ(IniValue(ini, "Dialing", "DialStart"), "ATDT") << ini;
  // Quitting sends nothing more to the line (its hang-up drops DTR, which a pty does not carry).
  EXPECT_TRUE(HostRecord().ends_with("ATDT0123456789\r\nATZ\r"));
}

// The escape typed in the terminal holds the call; the commands of command mode stay with the
// modem, so after ATO the host's line holds only "bye", and the host says goodbye and hangs up.
TEST_F(TModemE2E, TheEscapeAndCommandModeNeverReachTheHost) {
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  WaitHostQuiet();
  FocusMain();
  // A guard time of silence on both sides of the pluses (a second for the simulated modem).
  std::this_thread::sleep_for(1200ms);
  const std::size_t before = Tap.FromHost().size();
  ASSERT_TRUE(Desktop.Type("+++"));
  ASSERT_TRUE(
      WaitUntil([&] { return Tap.FromHost().find("\r\nOK\r\n", before) != std::string::npos; }, Patience))
      << "the modem did not take the escape";
  ASSERT_TRUE(Desktop.Type("ATO") && Desktop.Key("Return"));
  ASSERT_TRUE(
      WaitUntil([&] { return Tap.FromHost().find("CONNECT 2400", before) != std::string::npos; }, Patience));
  ASSERT_TRUE(Desktop.Type("bye") && Desktop.Key("Return"));
  EXPECT_TRUE(
      WaitUntil([&] { return Tap.FromHost().find("NO CARRIER", before) != std::string::npos; }, Patience))
      << "the host did not take bye: " << Tap.FromHost().substr(before);
}

}  // namespace
}  // namespace tavlin::testing

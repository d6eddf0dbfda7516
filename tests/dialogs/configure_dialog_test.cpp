// Command 202 through the scripted dialog runner and a port that records what is done to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "comm/port_link.h"
#include "platform/testing/in_memory_comm.h"
#include "platform/testing/scripted_dialog_host.h"
#include "settings/configure_dialog.h"

namespace tavlin {
namespace {

// Records the port operations in order and keeps track of which port is open.
class TFakePort : public IPortControl {
 public:
  explicit TFakePort(const TTermSettings& settings, bool open = true) : Settings(settings), Opened(open) {
    if (open) OpenDigit = settings.CommPort;
  }
  bool IsOpen() const override { return Opened; }
  void Close() override {
    Log.push_back(std::string("close ") + OpenDigit);
    Opened = false;
  }
  void Open() override {
    Log.push_back(std::string("open ") + Settings.CommPort + " " + Line());
    if (!FailOpen) {
      Opened = true;
      OpenDigit = Settings.CommPort;
    }
  }
  void ApplyLineSettings() override { Log.push_back(std::string("apply ") + OpenDigit + " " + Line()); }
  uint32_t MappedSpeed() const override { return Mapped; }
  void UseSettingsSpeed() override {
    Log.push_back(std::string("settings speed ") + Settings.CommPort);
    Mapped = 0;
  }

  // Baud code, parity, data bits, stop bits, in that order; 24, 'n', '8' and '1' give "24,n,8,1".
  std::string Line() const {
    return std::to_string(Settings.BaudCode) + "," + Settings.ParityChar + "," + Settings.DataBitsChar + "," +
           Settings.StopBitsChar;
  }

  const TTermSettings& Settings;
  bool Opened;
  bool FailOpen = false;
  char OpenDigit = 0;
  uint32_t Mapped = 0;  // the port map's speed for the port
  std::vector<std::string> Log;
};

// Each test queues its dialog with ExpectDialog, then calls RunConfigureDialog, which uses up that
// script, and last looks at Settings and the port's log. GoogleTest builds a new fixture per test,
// so Settings starts from its defaults each time.
class ConfigureDialog : public ::testing::Test {
 protected:
  // The selected button of each group as the dialog opened, 0 for none.
  std::vector<int> ShownSelection() const {
    // The latest dialog is the last entry, so this may be called only after a dialog has run.
    const TTransferRecord& shown = Host.Opened.back().Shown;
    std::vector<int> selected;
    for (auto group : std::vector<std::vector<int>>{
             {101, 102, 103, 104}, {105, 106, 107}, {108, 109, 110, 111}, {112, 113}, {114, 115}}) {
      int id = 0;
      for (int b : group)
        if (shown.Word(b) == 1) id = id ? -1 : b;  // -1 would be two selected in one group
      selected.push_back(id);
    }
    return selected;
  }

  TTermSettings Settings;
  TScriptedDialogHost Host;
};

TEST_F(ConfigureDialog, OpensWithTheSettingsSelected) {
  struct Case {
    const char* What;
    TTermSettings Settings;
    std::vector<int> Selected;  // baud, parity, port, data bits, stop bits
  };
  // Starts from the defaults, so a case names only the fields that differ from them.
  auto with = [](auto change) {
    TTermSettings s;
    change(s);
    return s;
  };
  const std::vector<Case> cases{
      {"defaults", TTermSettings{}, {102, 107, 108, 113, 114}},
      {"every other button",
       with([](TTermSettings& s) {
         // The baud code counts hundreds: 12, 24, 48 and 96 belong to buttons 101 to 104.
         s.BaudCode = 96;
         s.ParityChar = 'e';
         s.CommPort = '4';
         s.DataBitsChar = '7';
         s.StopBitsChar = '2';
       }),
       {104, 106, 111, 112, 115}},
      {"1200 odd com3",
       with([](TTermSettings& s) {
         s.BaudCode = 12;
         s.ParityChar = 'o';
         s.CommPort = '3';
       }),
       {101, 105, 110, 113, 114}},
      // Exact comparisons: what has no button leaves its whole group empty.
      {"values the dialog cannot show",
       with([](TTermSettings& s) {
         // The code for 9600 baud is 96, so the full number matches no button.
         s.BaudCode = 9600;
         s.ParityChar = 'N';
         s.CommPort = '5';
         s.DataBitsChar = '\0';
         s.StopBitsChar = 'x';
       }),
       {0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Must come before the port is built, whose constructor reads CommPort.
    Settings = c.Settings;
    TFakePort port(Settings);
    Host.ExpectDialog("CONFIGURE", false);
    EXPECT_FALSE(RunConfigureDialog(Host, Settings, port));
    EXPECT_EQ(ShownSelection(), c.Selected) << c.What;
  }
}

TEST_F(ConfigureDialog, OkWithoutChangeAppliesTheLineSettingsAgainToTheOpenPort) {
  TFakePort port(Settings);
  Host.ExpectDialog("CONFIGURE", true);
  EXPECT_TRUE(RunConfigureDialog(Host, Settings, port));
  EXPECT_EQ(port.Log, (std::vector<std::string>{"settings speed 1", "apply 1 24,n,8,1"}));
  EXPECT_EQ(Settings.BaudCode, 24);
  EXPECT_EQ(Settings.CommPort, '1');
}

TEST_F(ConfigureDialog, BaudChangeKeepsThePortOpenAndAppliesAtOnce) {
  TFakePort port(Settings);
  Host.ExpectDialog("CONFIGURE", true, [](TDialogEdits& e) { e.Click(104); });
  RunConfigureDialog(Host, Settings, port);
  EXPECT_EQ(Settings.BaudCode, 96);
  EXPECT_EQ(port.Log, (std::vector<std::string>{"settings speed 1", "apply 1 96,n,8,1"}));
}

TEST_F(ConfigureDialog, PortChangeClosesTheOldPortBeforeTheNewOneOpensWithAllSettings) {
  TFakePort port(Settings);
  Host.ExpectDialog("CONFIGURE", true, [](TDialogEdits& e) {
    e.Click(109);  // Com2
    e.Click(103);  // 4800
    e.Click(106);  // even
    e.Click(112);  // 7 data bits
    e.Click(115);  // 2 stop bits
  });
  RunConfigureDialog(Host, Settings, port);
  EXPECT_EQ(port.Log, (std::vector<std::string>{"close 1", "settings speed 2", "open 2 48,e,7,2"}));
  EXPECT_EQ(Settings.CommPort, '2');
}

TEST_F(ConfigureDialog, NewPortThatFailsToOpenLeavesNoPortAndKeepsTheChoice) {
  TFakePort port(Settings);
  port.FailOpen = true;
  Host.ExpectDialog("CONFIGURE", true, [](TDialogEdits& e) { e.Click(110); });
  RunConfigureDialog(Host, Settings, port);
  EXPECT_EQ(port.Log, (std::vector<std::string>{"close 1", "settings speed 3", "open 3 24,n,8,1"}));
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(Settings.CommPort, '3');
}

TEST_F(ConfigureDialog, WithoutAPortOkOpensTheChosenOneWithoutClosingAnything) {
  TFakePort port(Settings, /*open=*/false);
  Host.ExpectDialog("CONFIGURE", true, [](TDialogEdits& e) { e.Click(109); });
  RunConfigureDialog(Host, Settings, port);
  EXPECT_EQ(port.Log, (std::vector<std::string>{"settings speed 2", "open 2 24,n,8,1"}));
}

TEST_F(ConfigureDialog, WithoutAPortOkOnTheSamePortTriesToOpenItAgain) {
  TFakePort port(Settings, /*open=*/false);
  Host.ExpectDialog("CONFIGURE", true);
  RunConfigureDialog(Host, Settings, port);
  EXPECT_EQ(port.Log, (std::vector<std::string>{"settings speed 1", "open 1 24,n,8,1"}));
}

TEST_F(ConfigureDialog, CancelAfterChangingEveryGroupChangesNothing) {
  const TTermSettings before = Settings;
  TFakePort port(Settings);
  Host.ExpectDialog("CONFIGURE", false, [](TDialogEdits& e) {
    // One button from each group, each different from the default, so a value stored despite
    // Cancel would show in the checks below.
    for (int id : {104, 105, 111, 112, 115}) e.Click(id);
  });
  EXPECT_FALSE(RunConfigureDialog(Host, Settings, port));
  EXPECT_EQ(Settings.BaudCode, before.BaudCode);
  EXPECT_EQ(Settings.ParityChar, before.ParityChar);
  EXPECT_EQ(Settings.CommPort, before.CommPort);
  EXPECT_EQ(Settings.DataBitsChar, before.DataBitsChar);
  EXPECT_EQ(Settings.StopBitsChar, before.StopBitsChar);
  EXPECT_TRUE(port.Log.empty());
  EXPECT_TRUE(Host.ScriptDone());
}

TEST_F(ConfigureDialog, OkOnSettingsTheDialogCannotShow) {
  // A hand-edited file: 9600 (which the line runs at), upper-case parity, an empty stop-bits value.
  Settings.BaudCode = 9600;
  Settings.ParityChar = 'E';
  Settings.StopBitsChar = '\0';
  Settings.DataBitsChar = '6';
  TFakePort port(Settings);
  Host.ExpectDialog("CONFIGURE", true);
  RunConfigureDialog(Host, Settings, port);
  // An empty baud group gives 0; parity and port are kept; the stop and data bits fall to their
  // second button's value.
  EXPECT_EQ(Settings.BaudCode, 0);
  EXPECT_EQ(Settings.ParityChar, 'E');
  EXPECT_EQ(Settings.CommPort, '1');
  // With neither 114 nor 115 selected the result is '2', the value of 115; likewise '8' is the
  // value of 113.
  EXPECT_EQ(Settings.StopBitsChar, '2');
  EXPECT_EQ(Settings.DataBitsChar, '8');
  // CommPort was not touched and the port is open, so the fallback values reach the line through a
  // single apply.
  EXPECT_EQ(port.Log, (std::vector<std::string>{"apply 1 0,E,8,2"}));
}

TEST_F(ConfigureDialog, ChoosingInAGroupTheDialogCouldNotShowTakesTheChoice) {
  // No button stands for 19 or for 'x', so both groups open empty and the clicks below make the
  // first selection in them.
  Settings.BaudCode = 19;
  Settings.ParityChar = 'x';
  TFakePort port(Settings);
  Host.ExpectDialog("CONFIGURE", true, [](TDialogEdits& e) {
    e.Click(101);
    e.Click(107);
  });
  RunConfigureDialog(Host, Settings, port);
  EXPECT_EQ(Settings.BaudCode, 12);
  EXPECT_EQ(Settings.ParityChar, 'n');
}

TEST_F(ConfigureDialog, RadioGroupsAreIndependent) {
  // Clicking in one group never clears another group's choice.
  TFakePort port(Settings);
  Host.ExpectDialog("CONFIGURE", true, [](TDialogEdits& e) {
    e.Click(101);
    e.Click(103);  // the second baud click replaces the first
    e.Click(112);
  });
  RunConfigureDialog(Host, Settings, port);
  // 103 gives 48; had the first click on 101 won, this would be 12.
  EXPECT_EQ(Settings.BaudCode, 48);
  EXPECT_EQ(Settings.ParityChar, 'n');
  EXPECT_EQ(Settings.CommPort, '1');
  EXPECT_EQ(Settings.StopBitsChar, '1');
  EXPECT_EQ(Settings.DataBitsChar, '7');
}

// A line whose speed the port map sets ("Com1 Speed=115200", --device COM1=PATH,115200): the dialog
// shows that speed, or no baud button when it has none for it, never the settings' baud rate; Ok
// without a baud choice leaves the line's speed and the saved baud rate as they are, and a baud
// button chosen is the line's speed at once.
TEST_F(ConfigureDialog, ALineAtThePortMapsSpeedIsShownAsItRuns) {
  struct TCase {
    const char* What;
    uint32_t Mapped;
    int Shown;          // the baud button selected as the dialog opens, 0 for none
    int Click;          // the baud button chosen, 0 for none
    uint16_t BaudCode;  // afterwards
    std::vector<std::string> Log;
    uint32_t MappedAfter;
  } cases[] = {
      {"115200, nothing chosen", 115200, 0, 0, 24, {"apply 1 24,n,8,1"}, 115200},
      {"115200, 9600 chosen", 115200, 0, 104, 96, {"settings speed 1", "apply 1 96,n,8,1"}, 0},
      {"4800, as it runs", 4800, 103, 0, 48, {"settings speed 1", "apply 1 48,n,8,1"}, 0},
      {"none: the settings' own", 0, 102, 0, 24, {"settings speed 1", "apply 1 24,n,8,1"}, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Settings = TTermSettings{};
    TFakePort port(Settings);
    port.Mapped = c.Mapped;
    Host.ExpectDialog("CONFIGURE", true, [&c](TDialogEdits& e) {
      if (c.Click) e.Click(c.Click);
    });
    EXPECT_TRUE(RunConfigureDialog(Host, Settings, port));
    EXPECT_EQ(ShownSelection()[0], c.Shown);
    EXPECT_EQ(Settings.BaudCode, c.BaudCode);
    EXPECT_EQ(port.Log, c.Log);
    EXPECT_EQ(port.Mapped, c.MappedAfter);
  }
}

// The same through the port link and a driver: the speed on the line, before and after.
TEST_F(ConfigureDialog, TheSpeedChosenIsOnTheLineAtOnce) {
  TInMemoryComm comm;
  comm.MappedSpeeds[0] = 115200;
  TPortLink port(comm, Settings);
  port.Open();
  const int commId = port.PortId();
  ASSERT_TRUE(comm.LastDcb);
  EXPECT_EQ(comm.LastDcb->BaudRate, 115200u);
  Host.ExpectDialog("CONFIGURE", true);
  RunConfigureDialog(Host, Settings, port);
  EXPECT_EQ(ShownSelection()[0], 0) << "not 2400: the line runs at 115200";
  EXPECT_EQ(comm.LastDcb->BaudRate, 115200u);
  Host.ExpectDialog("CONFIGURE", true, [](TDialogEdits& e) { e.Click(104); });
  RunConfigureDialog(Host, Settings, port);
  EXPECT_EQ(comm.LastDcb->BaudRate, 9600u) << "the choice is on the line";
  EXPECT_EQ(Settings.BaudCode, 96);
  Host.ExpectDialog("CONFIGURE", false);
  RunConfigureDialog(Host, Settings, port);
  EXPECT_EQ(ShownSelection()[0], 104);
  EXPECT_TRUE(comm.IsOpen(commId)) << "the same port all along";
}

}  // namespace
}  // namespace tavlin

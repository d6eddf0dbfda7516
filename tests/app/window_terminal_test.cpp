// The window's Encoding and Emulation menus: the port's terminal switched while connected, saved
// for the port in Tavlin.ini, checked in the menu, the far end told, and the word on standard error
// when an encoding takes the ANSI emulation.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/term_window_view.h"
#include "settings/ports_section.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

// Window belongs to the base fixture, while the port map, dialogs and warnings belong to this one
// and would be destroyed first. TearDown therefore ends the window while these still exist.
class WindowTerminalTest : public WindowTest {
 protected:
  // The window saves its settings as it goes, before the folder does.
  void TearDown() override { Window.reset(); }
  // The port map is handed over by pointer. A test fills Ports.Terminals before calling this,
  // since Host.Create opens the port and takes its terminal from there.
  void Start() {
    Host.ClientRect = TRect{0, 0, 640, 480};
    TTermWindowDeps deps{Host, Comm, Clock, Box, Bell, Settings, &Dialogs};
    deps.Ports = &Ports;
    deps.Warn = [this](const std::string& text) { Warnings.push_back(text); };
    Window = std::make_unique<TTermWindow>(deps, Modes, TermCaption);
    Host.Create();
  }
  // The menu's check marks, as "141 146 | 151": the checked encodings, then the emulations.
  std::string Checked() const {
    // The space follows an encoding and goes before an emulation. One of each gives "141 | 151",
    // and no marks at all would give a bare "|".
    std::string text;
    for (int id = 141; id <= 146; ++id)
      if (MenuItemChecked(Host.Menu, id)) text += std::to_string(id) + " ";
    text += "|";
    for (int id : {151, 152})
      if (MenuItemChecked(Host.Menu, id)) text += " " + std::to_string(id);
    return text;
  }
  // Reads the file again instead of looking at Ports, so it shows what really reached the disk.
  // Index 0 is Com1. Without a saved entry the result is a default TPortTerminal.
  TPortTerminal Saved() {
    std::vector<std::string> problems;
    return LoadPortMap(ReadPrivateProfile("Tavlin.ini"), problems).Terminals[0];
  }
  // The line buffer exists only with the Tavlin emulation. With the ANSI one the pointer is null,
  // which is how the tests tell the two apart.
  bool TodaysTerminal() { return V().Lines != nullptr; }

  TempDir Dir;
  TScriptedDialogHost Dialogs;
  TPortMap Ports;
  std::vector<std::string> Warnings;
};

TEST_F(WindowTerminalTest, EachMenuChoiceSwitchesTheTerminalSavesItAndMovesTheCheckMark) {
  Start();
  ASSERT_TRUE(V().Port.IsOpen());
  const int id = V().Port.PortId();
  EXPECT_EQ(Checked(), "141 | 151");
  EXPECT_TRUE(TodaysTerminal());
  // Opening the port has already told the far end once. That call is dropped so that the first
  // case sees just its own.
  Comm.TerminalCalls.clear();
  // One menu choice with everything that must follow from it: the marks, which emulation runs,
  // what is in the file and what the far end is told.
  struct TCase {
    int Command;
    std::string Checked;
    bool Today;
    TPortTerminal Saved;
    std::vector<TInMemoryComm::TTerminalCall> Told;
  };
  using enum THostEncoding;
  // Each case starts where the one before it ended. Case 141 returns to Tavlin because 142 and 145
  // never changed the saved emulation. Once 152 has made ANSI the choice, 146 stays on it until
  // 151. The far end hears ANSI 80x60 for Tavlin and XTERM-256COLOR 80x24 for the other.
  const std::vector<TCase> cases = {
      // GBK cannot be held by today's terminal: the ANSI one, though tavlin stays the choice saved.
      {142, "142 | 152", false, {Gbk, TEmulation::Tavlin, {}, false}, {{id, "XTERM-256COLOR", 80, 24}}},
      {145, "145 | 152", false, {Utf8, TEmulation::Tavlin, {}, false}, {{id, "XTERM-256COLOR", 80, 24}}},
      {141, "141 | 151", true, {Gb2312, TEmulation::Tavlin, {}, false}, {{id, "ANSI", 80, 60}}},
      {152, "141 | 152", false, {Gb2312, TEmulation::Ansi, {}, false}, {{id, "XTERM-256COLOR", 80, 24}}},
      {146, "146 | 152", false, {Hz, TEmulation::Ansi, {}, false}, {{id, "XTERM-256COLOR", 80, 24}}},
      {146, "146 | 152", false, {Hz, TEmulation::Ansi, {}, false}, {}},  // the same again: nothing
      {151, "146 | 151", true, {Hz, TEmulation::Tavlin, {}, false}, {{id, "ANSI", 80, 60}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Command);
    Command(c.Command);
    EXPECT_EQ(Checked(), c.Checked);
    EXPECT_EQ(TodaysTerminal(), c.Today);
    EXPECT_EQ(Saved(), c.Saved);
    EXPECT_EQ(Comm.TerminalCalls, c.Told);
    // Cleared after each case, so that choosing 146 a second time can be seen to tell nothing.
    Comm.TerminalCalls.clear();
  }
  // Told once why, at the first encoding that took the ANSI emulation.
  ASSERT_EQ(Warnings.size(), 1u) << ::testing::PrintToString(Warnings);
  EXPECT_NE(Warnings[0].find("encoding gbk uses the ansi emulation"), std::string::npos) << Warnings[0];
}

TEST_F(WindowTerminalTest, ThePortsSettingsGiveTheTerminalAtStartAndReconnectTellsItAgain) {
  // Tavlin is asked for together with an encoding it cannot hold, so the window starts on the ANSI
  // emulation, in the saved size of 100 by 30.
  Ports.Terminals[0] = {THostEncoding::Big5, TEmulation::Tavlin, {100, 30}, false};
  Start();
  EXPECT_FALSE(TodaysTerminal());
  EXPECT_EQ(Checked(), "144 | 152");
  ASSERT_EQ(Warnings.size(), 1u);
  EXPECT_NE(Warnings[0].find("big5"), std::string::npos);
  ASSERT_FALSE(Comm.TerminalCalls.empty());
  EXPECT_EQ(Comm.TerminalCalls.back(),
            (TInMemoryComm::TTerminalCall{V().Port.PortId(), "XTERM-256COLOR", 100, 30}));
  // Reconnect tells the new line again.
  Comm.TerminalCalls.clear();
  Command(CM_RECONNECT);
  EXPECT_EQ(Comm.TerminalCalls.size(), 1u);
  // Nothing was saved until the user chose.
  EXPECT_EQ(Saved(), TPortTerminal{});
}

TEST_F(WindowTerminalTest, AnotherPortChosenInConfigureBringsItsOwnTerminal) {
  // Index 1 is Com2. Com1 keeps its defaults, so the change of port has to bring encoding,
  // emulation and size with it.
  Ports.Terminals[1] = {THostEncoding::Utf8, TEmulation::Ansi, {132, 43}, false};
  Start();
  ASSERT_TRUE(TodaysTerminal());
  Comm.TerminalCalls.clear();
  Dialogs.ExpectDialog("CONFIGURE", true, [](TDialogEdits& e) { e.Click(109); });  // Com2
  Command(CM_CONFIGURE);
  ASSERT_EQ(Settings.CommPort, '2');
  EXPECT_FALSE(TodaysTerminal());
  EXPECT_EQ(Checked(), "145 | 152");
  EXPECT_EQ(Comm.TerminalCalls,
            (std::vector<TInMemoryComm::TTerminalCall>{{V().Port.PortId(), "XTERM-256COLOR", 132, 43}}));
  // A choice now is Com2's.
  Command(CM_ENCODING_GB18030);
  std::vector<std::string> problems;
  EXPECT_EQ(LoadPortMap(ReadPrivateProfile("Tavlin.ini"), problems).Terminals[1].Encoding,
            THostEncoding::Gb18030);
  // Com1's entry is still the default, so the choice was stored under the port in use and not
  // under the one the run began with.
  EXPECT_EQ(Saved(), TPortTerminal{});
}

TEST_F(WindowTerminalTest, AResizedAnsiScreenStaysThroughReconnectAndConfigure) {
  Ports.Terminals[0] = {THostEncoding::Utf8, TEmulation::Ansi, {}, false};
  Start();
  // The size is changed in the session alone. The port's settings still give none, so a screen
  // made anew would come back as 80 by 24.
  V().Session.ResizeTerminal(100, 40);
  Comm.Receive("kept");
  Window->PollComm();
  Comm.TerminalCalls.clear();
  Command(CM_RECONNECT);
  Dialogs.ExpectDialog("CONFIGURE", false, {});
  Command(CM_CONFIGURE);
  ASSERT_NE(V().Session.CellTerminal(), nullptr);
  EXPECT_EQ(V().Session.Terminal().Cols(), 100);
  EXPECT_EQ(V().Session.Terminal().Row(0).Cells[0].Ch, U'k') << "the screen was not made anew";
  const TInMemoryComm::TTerminalCall told{V().Port.PortId(), "XTERM-256COLOR", 100, 40};
  // Two calls, one from Reconnect and one from Configure. Both carry the present size of 100 by
  // 40, not the size in the settings.
  EXPECT_EQ(Comm.TerminalCalls, (std::vector<TInMemoryComm::TTerminalCall>{told, told}));
}

TEST_F(WindowTerminalTest, ASwitchLetsGoOfTheSelectionAndDrawsTheNewScreenWhole) {
  Start();
  Comm.Receive("some text");
  Window->PollComm();
  // The low word is x and the high word is y, so this is a drag from x = 1 to x = 40 at one
  // height.
  Host.Send(WM_LBUTTONDOWN, MakeLong(0, 1), MakeLong(1, 3));
  Host.Send(WM_MOUSEMOVE, 0, MakeLong(40, 3));
  Host.Send(WM_LBUTTONUP, 0, MakeLong(40, 3));
  // Fatal, because without a selection here the check after the switch would pass and prove
  // nothing.
  ASSERT_TRUE(Window->HasSelection());
  // Forgets the drawing done for the drag, so the InvalidateRect counted below comes from the
  // switch.
  Host.Clear();
  Command(CM_ENCODING_UTF8);
  EXPECT_FALSE(Window->HasSelection());
  EXPECT_GE(Host.Count("InvalidateRect"), 1);
}

TEST_F(WindowTerminalTest, TheWordOnStandardErrorIsOfThePortOpenedNotOfTheOneSavedBeforeIt) {
  // Both ports hold an encoding that calls for a warning. The name and encoding in the text then
  // show which port it was about, and the count shows that the other stayed silent.
  Ports.Terminals[1] = {THostEncoding::Gbk, TEmulation::Tavlin, {}, false};   // the saved port's
  Ports.Terminals[0] = {THostEncoding::Big5, TEmulation::Tavlin, {}, false};  // the run's
  Settings.CommPort = '2';
  Host.ClientRect = TRect{0, 0, 640, 480};
  TTermWindowDeps deps{Host, Comm, Clock, Box, Bell, Settings, &Dialogs};
  deps.Ports = &Ports;
  deps.SettingsLoaded = true;
  deps.Warn = [this](const std::string& text) { Warnings.push_back(text); };
  Window = std::make_unique<TTermWindow>(deps, Modes, TermCaption);
  // Called before Host.Create, so the port in Settings is already overruled when the terminal is
  // chosen and the port opened.
  Window->ForceCommPort('1');
  Host.Create();
  ASSERT_EQ(Warnings.size(), 1u);
  // A search from the end limited to position 0 is a test for the beginning of the string; the
  // rest of the warning is left open.
  EXPECT_EQ(Warnings[0].rfind("Com1: encoding big5 uses the ansi emulation", 0), 0u) << Warnings[0];
}

TEST_F(WindowTerminalTest, HzAndGb2312InTheTavlinEmulationShareItsScreen) {
  Start();
  Comm.Receive("kept");
  Window->PollComm();
  for (const auto& [command, checked] :
       {std::pair{CM_ENCODING_HZ, "146 | 151"}, {CM_ENCODING_GB2312, "141 | 151"}}) {
    Command(command);
    EXPECT_EQ(Checked(), checked);
    ASSERT_TRUE(TodaysTerminal());
    // The bytes received before the first switch are still in row 0, so neither change of encoding
    // replaced the line buffer.
    EXPECT_EQ(V().Session.Terminal().Row(0).Bytes.substr(0, 4), "kept") << "the screen was not made anew";
  }
  EXPECT_EQ(Saved().Encoding, THostEncoding::Gb2312);
}

TEST_F(WindowTerminalTest, AChoiceThatCannotBeSavedIsToldAndStillTakesEffect) {
  Start();
  // A directory under the file's name makes the write fail while the rest of the folder stays
  // usable.
  std::filesystem::create_directory("Tavlin.ini");  // no file can be written there
  Command(CM_EMULATION_ANSI);
  EXPECT_FALSE(TodaysTerminal());
  ASSERT_EQ(Warnings.size(), 1u);
  EXPECT_NE(Warnings[0].find("not saved"), std::string::npos) << Warnings[0];
  // Taken away before TearDown, where the closing window saves once more.
  std::filesystem::remove("Tavlin.ini");
}

}  // namespace
}  // namespace tavlin::testing

// Construction, set-up, the close query, Quit, and the numbers Dispatch leaves alone.
#include <fstream>
#include <sstream>

#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

// Reads the file as raw bytes, so nothing is changed on the way into the string. A file that is
// missing or cannot be opened gives an empty string and no exception, so a search in the result
// then finds nothing.
std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds the window without calling Host.Create, so these checks hold for the constructor alone:
// the caption and the icon name have reached the host although no window exists yet and no port is
// open.
TEST_F(WindowTest, ConstructionSetsFieldsCaptionIconAndMenu) {
  Window = std::make_unique<TTermWindow>(TTermWindowDeps{Host, Comm, Clock, Box, Bell, Settings}, Modes,
                                         TermCaption);
  EXPECT_EQ(Host.CaptionText, "Tavlin 1.5 for Ost");
  EXPECT_EQ(Host.IconName, "Icon_1");
  EXPECT_TRUE(Input().HzOff);
  EXPECT_FALSE(View().HasFocus);
  EXPECT_FALSE(View().LoopRunning);
  EXPECT_FALSE(V().Interpreter->EscSeen);
  EXPECT_FALSE(V().Interpreter->InCsi);
  EXPECT_EQ(V().Interpreter->CsiParam1, NoParam);
  EXPECT_EQ(V().Interpreter->CsiParam2, NoParam);
  EXPECT_TRUE(V().Interpreter->CsiDigits.empty());
  EXPECT_EQ(V().Port.PortId(), NoPort);
  EXPECT_EQ(V().Lines->Count(), 60);
  // The path held is the full one, with the current directory in front, not the bare file name.
  EXPECT_EQ(std::filesystem::path(V().IniPath), std::filesystem::current_path() / "Tavlin.ini");
  // Scroller before the font set-up: units of one pixel, ranges of 100.
  EXPECT_EQ(View().Scroller.XUnit, 1);
  EXPECT_EQ(View().Scroller.YRange, 100);
  EXPECT_FALSE(Host.HasWindow());
}

TEST_F(WindowTest, MenuHasTheFivePopupsWithExactTextsAndHelpAtTheRight) {
  Make();
  const TMenu& m = Host.Menu;
  // Fatal on purpose: the loop below indexes the popups by position and would read past the end of
  // a shorter menu.
  ASSERT_EQ(m.Popups.size(), 5u);
  // The number beside an item's text stands for three cases: above 0 it is the command, 0 is a
  // separator and -1 is an item that opens a further popup.
  struct Want {
    const char* popup;
    std::vector<std::pair<std::string, int>> items;
    bool right;
  };
  // Order matters here: popups and items are compared by position, so an entry moved in the menu
  // has to be moved in this table too.
  const std::vector<Want> want = {
      {"&Communication",
       {{"&Configure ...", 202},
        {"&Initialize Modem", 204},
        {"&Dial ...", 201},
        {"&Hang Up", 203},
        {"Send &Break", 205},
        {"&Reconnect", 206},
        {"", 0},
        {"E&ncoding", -1},
        {"E&mulation", -1},
        {"", 0},
        {"&Quit ...", 209}},
       false},
      {"&Screen",
       {{"&Redraw Screen", 111},
        {"Fo&nt ...", 131},
        {"&Screen save to File ...", 113},
        {"&File dump to Screen ...", 114},
        {"", 0},
        {"&Capture to File ...", 115},
        {"&History ...", 116},
        {"", 0},
        {"C&opy", 117},
        {"&Paste", 118},
        {"S&top Paste", 135}},
       false},
      {"&HZ delimiter", {{"&Change HZ delimiter ...", 112}, {"&Reset HZ delimiter", 119}}, false},
      {"&Input Mode",
       {{"&Off HZ", 102}, {"&HZ on", 101}, {"", 0}, {"&Auto HZ on with ~{ after RETURN ", 103}},
       false},
      {"&Help", {{"&Topics ...", 901}, {"&About ...", 909}}, true},
  };
  for (size_t p = 0; p < want.size(); ++p) {
    SCOPED_TRACE(want[p].popup);
    EXPECT_EQ(m.Popups[p].Text, want[p].popup);
    EXPECT_EQ(m.Popups[p].RightJustify, want[p].right);
    // Stops at a length mismatch before the inner loop indexes both lists with the same i.
    ASSERT_EQ(m.Popups[p].Items.size(), want[p].items.size());
    for (size_t i = 0; i < want[p].items.size(); ++i) {
      const auto& item = m.Popups[p].Items[i];
      // Traced for {"", 0}: a separator with empty text, command 0 and no items of its own. For
      // {"E&ncoding", -1}: no separator, command max(-1, 0) = 0, and a list of items that must not
      // be empty.
      EXPECT_EQ(item.Separator, want[p].items[i].second == 0);
      EXPECT_EQ(item.Text, want[p].items[i].first);
      // -1: a pop-up within the pop-up, its items below.
      EXPECT_EQ(item.Command, std::max(want[p].items[i].second, 0));
      EXPECT_EQ(item.Items.empty(), want[p].items[i].second != -1);
    }
  }
  // The pop-ups within Communication: the port's encoding and emulation, the one in use checked.
  const std::vector<std::pair<std::string, int>> encodings = {{"&GB2312", 141},  {"GB&K", 142},
                                                              {"GB1&8030", 143}, {"&Big5", 144},
                                                              {"&UTF-8", 145},   {"&HZ (RFC 1843)", 146}};
  const std::vector<std::pair<std::string, int>> emulations = {{"&Tavlin", 151}, {"&ANSI (xterm)", 152}};
  // Positions 7 and 8 count from 0 and include the separator at 6, so they are Encoding and
  // Emulation. An item put in before them shifts both numbers.
  for (const auto& [index, items] : {std::pair{7u, encodings}, std::pair{8u, emulations}}) {
    const TMenuItem& popup = m.Popups[0].Items[index];
    SCOPED_TRACE(popup.Text);
    ASSERT_EQ(popup.Items.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(popup.Items[i].Text, items[i].first);
      EXPECT_EQ(popup.Items[i].Command, items[i].second);
      EXPECT_EQ(popup.Items[i].Checked, i == 0) << "GB2312 and Tavlin, the defaults, are checked";
    }
  }
}

TEST_F(WindowTest, SetupTakesTheFirstCourierFontThenOpensThePortAndInitialisesTheModem) {
  // Two sizes are offered so that the choice can be seen: the first gives a width of 7, the second
  // would give 12.
  Host.Fonts = {TLogFont{13, 7, 400, true, "Courier"}, TLogFont{20, 12, 400, true, "Courier"}};
  Make();
  // The cell is four pixels higher than the font: 13 gives 17 here, and the built-in font's 12
  // gives 16 in the next test.
  EXPECT_EQ(View().CharHeight, 17);
  EXPECT_EQ(View().CharWidth, 7);
  EXPECT_EQ(View().FontInfo.Height, 13);
  EXPECT_EQ(View().Scroller.XUnit, 7);
  EXPECT_EQ(View().Scroller.YUnit, 17);
  // The scroller now counts in cells, 80 columns by 60 rows, in place of the one-pixel units and
  // the range of 100 that the constructor leaves.
  EXPECT_EQ(View().Scroller.XRange, 80);
  EXPECT_EQ(View().Scroller.YRange, 60);
  EXPECT_EQ(View().Scroller.XPos, 0);
  EXPECT_EQ(View().Scroller.YPos, 0);
  EXPECT_EQ(Host.Count("EnumFonts(Courier)"), 1);
  EXPECT_EQ(View().ClientRect, Host.ClientRect);
  EXPECT_EQ(V().Port.PortId(), 0);
  // The modem string goes out during set-up. Tests that check what a later command writes have to
  // clear Comm.Written first.
  EXPECT_EQ(Comm.Written, "ATZ\r");
}

TEST_F(WindowTest, NoCourierFontGivesTheBuiltInCellOfEightBySixteen) {
  // With no font to enumerate, set-up falls back to fixed values instead of failing, and the
  // scroller takes its units from them in the same way.
  Host.Fonts.clear();
  Make();
  EXPECT_EQ(View().CharWidth, 8);
  EXPECT_EQ(View().CharHeight, 16);
  EXPECT_EQ(View().FontInfo, (TLogFont{12, 8, 400, true, "Courier"}));
  EXPECT_EQ(View().Scroller.XUnit, 8);
  EXPECT_EQ(View().Scroller.YUnit, 16);
}

TEST_F(WindowTest, APortThatWillNotOpenLeavesTheWindowWithoutOne) {
  Comm.OpenFails = true;
  Make();
  EXPECT_EQ(V().Port.PortId(), NoPort);
  // Initialising the modem depends on an open port, so a failed open must leave nothing written.
  EXPECT_EQ(Comm.Written, "");
}

TEST_F(WindowTest, SettingsComeFromTheFileInTheCurrentDirectory) {
  // The stream is a temporary, destroyed at the end of this statement. The file is therefore
  // flushed and closed before Make reads it.
  std::ofstream(Dir.Path / "Tavlin.ini") << "[Terminal Setting]\nComm Port=2\n[Dialing]\nPhoneNumber=123\n";
  Make();
  // The port is kept as its digit character, not as a number; the name opened is "Com" with that
  // digit after it.
  EXPECT_EQ(Settings.CommPort, '2');
  EXPECT_EQ(Settings.PhoneNumber, "123");
  ASSERT_FALSE(Comm.OpenCalls.empty());
  EXPECT_EQ(Comm.OpenCalls.back(), "Com2");
}

// One answer to the close query and what must follow from it: whether the window goes, which DTR
// calls the port sees and whether the Quitting mode is set.
struct CloseCase {
  int answer;
  bool closes;
  std::vector<int> dtr;
  bool quitting;
};

TEST_F(WindowTest, CloseQueryAnswers) {
  // Cancel keeps the window. No closes it and leaves DTR alone. Yes also lowers DTR, which is the
  // hang-up, and is the one answer that sets Quitting.
  const std::vector<CloseCase> cases = {
      {IDCANCEL, false, {}, false},
      {IDNO, true, {}, false},
      {IDYES, true, {CLRDTR}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // The No case leaves a saved file behind. Without this removal the Yes case would find that
    // file and pass even if it had saved nothing.
    std::filesystem::remove(Dir.Path / "Tavlin.ini");
    // Fresh doubles for each answer, so that the counts of boxes, beeps and calls below start from
    // zero. The clock and the settings are still the fixture's.
    TLoggedComm comm;
    TRecordingWindowHost host;
    TScriptedBox box;
    TCountingBell bell;
    box.Answer = c.answer;
    TTermModes modes;
    // Declared after the doubles it is given, so it is destroyed before them at the end of each
    // turn.
    TTermWindow w(TTermWindowDeps{host, comm, Clock, box, bell, Settings}, modes, TermCaption);
    host.Create();
    host.Send(WM_CLOSE);
    ASSERT_EQ(box.Shown.size(), 1u);
    // The box is recorded as text, caption and flags joined by bars, so the flags are compared as
    // a decimal number.
    EXPECT_EQ(box.Shown[0], "Quit with Hang Up?|Exit|" + std::to_string(MB_YESNOCANCEL | MB_ICONQUESTION));
    EXPECT_EQ(bell.Beeps, 1);
    EXPECT_EQ(comm.DtrCalls, c.dtr);
    EXPECT_EQ(modes.Quitting, c.quitting);
    EXPECT_EQ(w.Destroyed(), c.closes);
    EXPECT_EQ(host.HasWindow(), !c.closes);
    // Saving the settings and closing the port go with the closing itself: both happen for Yes and
    // for No, and neither for Cancel.
    EXPECT_EQ(std::filesystem::exists(Dir.Path / "Tavlin.ini"), c.closes);
    EXPECT_EQ(comm.CloseCalls.size(), c.closes ? 1u : 0u);
  }
}

TEST_F(WindowTest, QuitRunsTheDestructorStepsInOrderOnTheLivingWindow) {
  Make();
  // No closes without hanging up, so the test runs the closing steps without any DTR work.
  Box.Answer = IDNO;
  Command(CM_QUIT);
  EXPECT_TRUE(Window->Destroyed());
  EXPECT_EQ(Host.DestroyCount, 1);
  EXPECT_TRUE(std::filesystem::exists(Dir.Path / "Tavlin.ini"));
  // One close, of port id 0, the id that set-up got when it opened the port.
  EXPECT_EQ(Comm.CloseCalls, std::vector<int>{0});
  EXPECT_EQ(V().Port.PortId(), NoPort);
  // The object lives on; messages that still arrive change nothing, and destruction does not
  // save or close a second time.
  Host.Send(WM_SETFOCUS);
  Window.reset();
  EXPECT_EQ(Comm.CloseCalls.size(), 1u);
  EXPECT_EQ(Host.DestroyCount, 1);
}

TEST_F(WindowTest, SavedSettingsHoldWhatTheRunChanged) {
  Make();
  // Changed after set-up has read the settings, so the value can reach the file only through the
  // save on closing.
  Settings.PhoneNumber = "98765";
  Box.Answer = IDNO;
  Command(CM_QUIT);
  const std::string ini = ReadFile(Dir.Path / "Tavlin.ini");
  EXPECT_NE(ini.find("PhoneNumber=98765"), std::string::npos) << ini;
}

TEST_F(WindowTest, AForcedPortIsNotSavedOverTheUsersOwn) {
  std::ofstream(Dir.Path / "Tavlin.ini") << "[Terminal Setting]\nComm Port=3\n";
  Window = std::make_unique<TTermWindow>(TTermWindowDeps{Host, Comm, Clock, Box, Bell, Settings}, Modes,
                                         TermCaption);
  // Has to come between construction and Host.Create, because Create is what opens the port. The
  // forced '1' wins over the file's 3 for this run.
  Window->ForceCommPort('1');
  Host.Create();
  ASSERT_FALSE(Comm.OpenCalls.empty());
  EXPECT_EQ(Comm.OpenCalls.back(), "Com1");
  Box.Answer = IDNO;
  Command(CM_QUIT);
  // The save on closing writes the port read from the file, not the forced one that was open.
  EXPECT_NE(ReadFile(Dir.Path / "Tavlin.ini").find("Comm Port=3"), std::string::npos);
}

TEST_F(WindowTest, NumbersWithoutAHandlerAreLeftAlone) {
  Run();
  // Drops what was written before this point, so the empty check at the end speaks for the
  // messages sent below.
  Comm.Writes.clear();
  // Beside and between the menu's numbers, and a number whose low word is no command.
  for (uint32_t id :
       {0u, 100u, 104u, 110u, 120u, 200u, 205u, 208u, 210u, 900u, 902u, 908u, 910u, MakeLong(0, CM_HZON)})
    Host.Send(WM_COMMAND, id);
  // Messages the window leaves to the default handling.
  for (unsigned message : {WM_DESTROY, WM_PAINT, WM_QUIT, 0x0205u, 0x0206u, 0x0208u, 0xFFFFu})
    Host.Send(message);
  EXPECT_TRUE(Host.Calls.empty());
  EXPECT_TRUE(Comm.Writes.empty());
  // One of the numbers carries CM_HZON in its high word. Had the window looked there, HZ would now
  // be on.
  EXPECT_TRUE(Input().HzOff);
  EXPECT_FALSE(Window->Destroyed());
}

TEST_F(WindowTest, ACommandIsTheLowWordOfItsParameter) {
  Run();
  Host.Send(WM_COMMAND, MakeLong(CM_HZON, 1));  // a notification code in the high word
  EXPECT_FALSE(Input().HzOff);
}

TEST_F(WindowTest, InitializeModemAndHangUpFromTheMenu) {
  Make();
  // Removes the modem string that set-up sent, so the one found below comes from the command.
  Comm.Written.clear();
  Command(CM_INITMODEM);
  EXPECT_EQ(Comm.Written, "ATZ\r");
  // Hanging up only lowers DTR here. Raising it again is left to a later poll, so the command
  // returns at once.
  Command(CM_HANGUP);
  EXPECT_EQ(Comm.DtrCalls, std::vector<int>{CLRDTR});
  // Moves the fake clock by exactly the low time, which is already enough for the next poll to
  // raise DTR.
  Clock.Time += DtrLowTime;
  Window->PollComm();
  EXPECT_EQ(Comm.DtrCalls, (std::vector<int>{CLRDTR, SETDTR}));
  EXPECT_TRUE(Clock.Pauses.empty()) << "no pause on the window's thread";
}

TEST_F(WindowTest, ResetDelimiterRestoresTheDefaultsAndRedraws) {
  Run();
  Modes.HzDelimiters[1] = '[';
  Modes.HzDelimiters[5] = 'x';
  // Six bytes: the opening delimiter, one two-byte character in its 7-bit form, and the closing
  // delimiter.
  SetText(1, "~{0!~}");
  Command(CM_RESETDELIMITER);
  EXPECT_EQ(Modes.HzDelimiters, THzDelimiters{});
  EXPECT_EQ(Host.Count("InvalidateRect(1)"), 1);
  ASSERT_FALSE(Host.CallsStartingWith("CHNTEXTOUT").empty());
  // The delimiters are drawn as two blanks each, so the row keeps its six columns. Between them
  // the high bit is set on both bytes: 0x30 becomes 0xB0 and 0x21 becomes 0xA1.
  EXPECT_EQ(Host.CallsStartingWith("CHNTEXTOUT")[0], "CHNTEXTOUT(0,0,6) \"  \\xB0\\xA1  \"");
}

TEST_F(WindowTest, DialogCommandsDoNothingYet) {
  Run();
  Comm.Writes.clear();
  for (int id :
       {CM_DIAL, CM_CONFIGURE, CM_CHANGEDELIMITER, CM_SCREENSAVE, CM_FILEDUMP, CM_HELPTOPICS, CM_ABOUT})
    Command(id);
  EXPECT_TRUE(Host.Calls.empty());
  EXPECT_TRUE(Comm.Writes.empty());
}

}  // namespace
}  // namespace tavlin::testing

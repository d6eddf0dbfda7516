// The Directory command through the scripted dialog host: its list, the editor, what is saved in
// Tavlin.ini, and the dial of an entry through the modem or as the port's line.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "comm/directory_dialog.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

// An in-memory port that answers the modem question as the test chooses and logs terminal settings
// and opens in one list, so a test can compare their order. Opening still goes through to the base
// class, so the window gets a working port.
class TTerminalComm final : public TInMemoryComm {
 public:
  // Read at each HasModem call, so a test may change it after Start and before the command.
  bool Modem = true;
  // OpenComm adds "open NAME" to the same list, as in {"0 ANSI 80x60", "open Com1"}: the terminal
  // is set first, then the port opened.
  std::vector<std::string> Told;  // SetTerminal's calls, "id type colsxrows"
  bool HasModem(int) const override { return Modem; }
  void SetTerminal(int id, std::string_view type, int cols, int rows) override {
    Told.push_back(std::to_string(id) + " " + std::string(type) + " " + std::to_string(cols) + "x" +
                   std::to_string(rows));
  }
  int OpenComm(std::string_view name, std::size_t in, std::size_t out) override {
    // Logged before the base class is asked, so an open that fails is listed too.
    Told.push_back("open " + std::string(name));
    return TInMemoryComm::OpenComm(name, in, out);
  }
};

// Binary mode keeps each byte as it is, since tests compare the whole file. A file that is not
// there reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the text is
// on disk before the window is made.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// "Broken" has a setting the directory does not know and sits between two readable entries, so
// list rows and file lines differ: Office is the second row but the third line of its section. The
// comment, the blank line and the other section are there to show that saving keeps them.
const std::string Ini =
    "; my settings\n"
    "[Terminal Setting]\n"
    "Comm Port=1\n"
    "\n"
    "[Directory]\n"
    "Shuimu=telnet://bbs.example.org, encoding=gbk, emulation=ansi, size=80x24\n"
    "Broken=telnet://x, colour=red\n"
    "Office=9,5551234\n";

// The order of members matters. Dir comes first, so the current directory is the temporary one
// before anything else is built and is restored last; Window comes last, so it is destroyed while
// the host, port and dialogs lent to it still exist.
class WindowDirectoryTest : public ::testing::Test {
 protected:
  // The file must be written before the window is built. An empty text writes none. A test that
  // calls this again resets Window first, and clears Box.Shown, Lines or Dialogs.Opened itself
  // where it checks them, because only the port's logs are cleared here.
  void Start(const std::string& ini = Ini) {
    if (!ini.empty()) WriteFile("Tavlin.ini", ini);
    TTermWindowDeps deps{Host, Comm, Clock, Box, Bell, Settings, &Dialogs, &Loop};
    deps.Ports = &Ports;
    // Stands in for giving the port another line: it notes the request, as "0 exec:ssh bbs runs"
    // when a program may be run, and answers with LineTaken as it is at that moment.
    deps.UseLine = [this](int index, const std::string& device, bool mayRun) {
      Lines.push_back(std::to_string(index) + " " + device + (mayRun ? " runs" : ""));
      return LineTaken;
    };
    // An empty answer lets an exec: entry run; any other text is the reason shown when it is
    // refused.
    deps.WhyNotPrivate = [this](const std::string&) { return NotPrivate; };
    Window = std::make_unique<TTermWindow>(deps, Modes, TermCaption);
    Host.Create();
    // Creating the window may already write to the port or open it; clearing here leaves only what
    // the command under test does.
    Comm.Written.clear();
    Comm.Told.clear();
  }
  // The list's radio texts as the dialog of that index opened.
  std::vector<std::string> Rows(std::size_t opened) const {
    // The index counts every scripted dialog opened, entry editors as well as lists. The list is
    // opened anew after each action, so each opening has its own rows.
    std::vector<std::string> rows;
    for (const TControlTemplate& c : Dialogs.Opened.at(opened).Template.Controls)
      if (c.Kind == TControlKind::RadioButton) rows.push_back(c.Text);
    return rows;
  }
  const TControlTemplate& Control(std::size_t opened, int id) const {
    // The id must be on that dialog's template, because the result of Find is dereferenced
    // unchecked.
    return *Dialogs.Opened.at(opened).Template.Find(id);
  }
  void Command(int id) { Host.Send(WM_COMMAND, static_cast<uint32_t>(id)); }
  static TScriptedDialogHost::TAction Fields(std::string name, std::string address, std::string encoding = "",
                                             std::string emulation = "", std::string size = "") {
    // Captures by value, because the action runs when the dialog opens, after Fields has returned.
    // All five fields are typed, so an argument left out empties its field.
    return [=](TDialogEdits& e) {
      e.Type(EntryNameEdit, name);
      e.Type(EntryAddressEdit, address);
      e.Type(EntryEncodingEdit, encoding);
      e.Type(EntryEmulationEdit, emulation);
      e.Type(EntrySizeEdit, size);
    };
  }

  TempDir Dir;
  THookedHost Host;
  TTerminalComm Comm;
  TFakeClock Clock;
  TScriptedBox Box;
  TCountingBell Bell;
  TTermSettings Settings;
  TTermModes Modes;
  TScriptedDialogHost Dialogs;
  TRecordingEventLoop Loop;
  TPortMap Ports;
  std::vector<std::string> Lines;  // UseLine's calls
  // False makes UseLine refuse the line.
  bool LineTaken = true;
  std::string NotPrivate;
  std::unique_ptr<TTermWindow> Window;
};

TEST_F(WindowDirectoryTest, TheListShowsEachReadableEntryWithItsKindAndWishes) {
  Start();
  // Button 2 leaves the list; button 1 dials the chosen entry.
  Dialogs.ExpectDialogButton("DIRECTORY", 2);
  Command(CM_DIRECTORY);
  ASSERT_TRUE(Dialogs.ScriptDone());
  // In "9,5551234" the comma belongs to the number, as no word and "=" follow it. ", colour=red"
  // does read as a setting, an unknown one, so Broken has no row and is only counted in the
  // heading.
  EXPECT_EQ(Rows(0), (std::vector<std::string>{
                         "Shuimu    telnet://bbs.example.org    (telnet, gbk, ansi, 80x24)",
                         "Office    9,5551234    (modem or telnet)",
                     }));
  EXPECT_EQ(Control(0, DirectoryHeading).Text,
            "2 entries (1 more in the file cannot be read and is left out)");
  EXPECT_EQ(Dialogs.Opened[0].Shown.Word(DirectoryFirstRow), 1) << "the first entry is chosen";
  EXPECT_TRUE(Control(0, DirectoryMore).Disabled) << "one page";
  EXPECT_FALSE(Control(0, 1).Disabled);
  EXPECT_EQ(ReadFile("Tavlin.ini"), Ini) << "looking changes nothing";
}

TEST_F(WindowDirectoryTest, AnEmptyDirectoryOffersOnlyAdd) {
  Start("");
  Dialogs.ExpectDialog("DIRECTORY", false);
  Command(CM_DIRECTORY);
  EXPECT_TRUE(Rows(0).empty());
  EXPECT_EQ(Control(0, DirectoryHeading).Text, "No entries yet: Add one.");
  // These act on a chosen entry or turn to a further page, and here there is neither.
  for (int id : {1, DirectoryEdit, DirectoryRemove, DirectoryMore})
    EXPECT_TRUE(Control(0, id).Disabled) << id;
  EXPECT_FALSE(Control(0, DirectoryAdd).Disabled);
}

// One command runs the whole script: list 0, editor 1, list 2, editor 3, list 4, list 5. The
// question before a removal goes to the message box, so it is not among the six dialogs.
// Everything, the box's answer included, must be set before Command.
TEST_F(WindowDirectoryTest, AddEditAndRemoveAreSavedAndTheRestOfTheFileKept) {
  Start();
  // Add: the new entry goes at the end of the section and is listed, chosen.
  Dialogs.ExpectDialogButton("DIRECTORY", DirectoryAdd);
  // The blanks around the name are dropped, "BIG5" is saved as "big5", and the empty emulation is
  // left out of the saved line.
  Dialogs.ExpectDialog("DIRECTORYENTRY", true, Fields(" PTT ", "ptt.example.org:23", "BIG5", "", "100x30"));
  // Edit the second entry (Office): renamed, its number changed, an emulation given.
  Dialogs.ExpectDialogButton("DIRECTORY", DirectoryEdit,
                             [](TDialogEdits& e) { e.Click(DirectoryFirstRow + 1); });
  Dialogs.ExpectDialog("DIRECTORYENTRY", true, Fields("Work", "9,5559876", "", "tavlin"));
  // Remove the first (Shuimu), asked first.
  Dialogs.ExpectDialogButton("DIRECTORY", DirectoryRemove,
                             [](TDialogEdits& e) { e.Click(DirectoryFirstRow); });
  Dialogs.ExpectDialogButton("DIRECTORY", 2);
  Box.Answer = IDYES;
  Command(CM_DIRECTORY);
  ASSERT_TRUE(Dialogs.ScriptDone());
  ASSERT_EQ(Dialogs.Opened.size(), 6u);
  EXPECT_EQ(Rows(2).back(), "PTT    ptt.example.org:23    (modem or telnet, big5, 100x30)");
  EXPECT_EQ(Dialogs.Opened[2].Shown.Word(DirectoryFirstRow + 2), 1) << "the added entry is chosen";
  // The editor opened with the chosen entry's fields.
  EXPECT_EQ(Dialogs.Opened[3].Shown.Text(EntryNameEdit), "Office");
  EXPECT_EQ(Dialogs.Opened[3].Shown.Text(EntryAddressEdit), "9,5551234");
  ASSERT_EQ(Box.Shown.size(), 1u);
  // The box records "text|caption|flags"; cutting at the first bar leaves the text.
  EXPECT_EQ(Box.Shown[0].substr(0, Box.Shown[0].find('|')), "Remove the entry \"Shuimu\"?");
  // Work stands after PTT: the renamed entry is written at the end of the section and its old line
  // goes. Broken stays word for word, though the list cannot show it.
  EXPECT_EQ(ReadFile("Tavlin.ini"),
            "; my settings\n"
            "[Terminal Setting]\n"
            "Comm Port=1\n"
            "\n"
            "[Directory]\n"
            "Broken=telnet://x, colour=red\n"
            "PTT=ptt.example.org:23, encoding=big5, size=100x30\n"
            "Work=9,5559876, emulation=tavlin\n");
}

TEST_F(WindowDirectoryTest, RemoveAnsweredNoKeepsTheEntry) {
  Start();
  Box.Answer = IDNO;
  // No row is clicked, so the removal is asked for the first entry, which is chosen when the list
  // opens.
  Dialogs.ExpectDialogButton("DIRECTORY", DirectoryRemove);
  Dialogs.ExpectDialogButton("DIRECTORY", 2);
  Command(CM_DIRECTORY);
  EXPECT_EQ(ReadFile("Tavlin.ini"), Ini);
  EXPECT_EQ(Rows(1).size(), 2u);
}

// Each case opens list 0, editor 1 with the bad fields, editor 2 after the box, then list 3. The
// second editor is cancelled, so the file must end as it began. Names are compared without regard
// to case: "shuimu" clashes with "Shuimu".
TEST_F(WindowDirectoryTest, TheEditorToldWhatIsWrongOpensAgainWithWhatWasTyped) {
  struct TCase {
    const char* Name;
    const char* Address;
    const char* Encoding;
    const char* Emulation;
    const char* Size;
    const char* Told;
  } cases[] = {
      {"", "host", "", "", "", "The entry needs a name."},
      {"a=b", "host", "", "", "", "A name cannot hold \"=\", \"[\" or \"]\", nor begin with \";\": \"a=b\"."},
      {"[x", "host", "", "", "", "A name cannot hold \"=\", \"[\" or \"]\", nor begin with \";\": \"[x\"."},
      {"shuimu", "host", "", "", "", "There is an entry named \"Shuimu\" already."},
      {"New", "", "", "", "", "The entry cannot be saved: no number or address."},
      {"New", "host", "koi8-r", "", "",
       "\"koi8-r\" is no encoding Tavlin knows: gb2312, gbk, gb18030, big5, utf-8 or hz."},
      {"New", "host", "", "vt52", "", "\"vt52\" is no emulation: tavlin or ansi."},
      {"New", "host", "", "", "80 by 24",
       "The entry cannot be saved: size \"80 by 24\" is not COLSxROWS (10 to 1000 columns, 2 to 1000 rows)."},
      {"New", "a, b=c", "", "", "",
       "The entry cannot be saved: \"b=c\" is not encoding=, emulation= or size=."},
      {"New", "a, size=80x24", "", "", "",
       "An address cannot hold a comma followed by a word and \"=\": \"a, size=80x24\"."},
      {"New", "tcp://host", "", "", "", "\"tcp://host\": tcp:// needs a port: tcp://HOST:PORT."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Told);
    // The old window must go before Start: the assignment there would otherwise build the new one
    // on the same host and port while the old still lives.
    Window.reset();
    Box.Shown.clear();
    Dialogs.Opened.clear();
    Start();
    Dialogs.ExpectDialogButton("DIRECTORY", DirectoryAdd);
    Dialogs.ExpectDialog("DIRECTORYENTRY", true, Fields(c.Name, c.Address, c.Encoding, c.Emulation, c.Size));
    Dialogs.ExpectDialog("DIRECTORYENTRY", false);
    Dialogs.ExpectDialogButton("DIRECTORY", 2);
    Command(CM_DIRECTORY);
    ASSERT_TRUE(Dialogs.ScriptDone());
    ASSERT_EQ(Box.Shown.size(), 1u);
    EXPECT_EQ(Box.Shown[0], std::string(c.Told) + "|Directory|" + std::to_string(MB_OK | MB_ICONEXCLAMATION));
    EXPECT_EQ(Dialogs.Opened[2].Shown.Text(EntryAddressEdit), c.Address) << "typed text kept";
    EXPECT_EQ(ReadFile("Tavlin.ini"), Ini);
  }
}

TEST_F(WindowDirectoryTest, AnEntryLongerThanTheEditorsFieldsIsNotCutByAnEdit) {
  // The value is 9 + 1100 = 1109 characters. The script has no editor in it, so the refusal must
  // come before one opens.
  const std::string ini = "[Directory]\nLong=exec:ssh " + std::string(1100, 'x') + "\n";
  Start(ini);
  Dialogs.ExpectDialogButton("DIRECTORY", DirectoryEdit);
  Dialogs.ExpectDialogButton("DIRECTORY", 2);
  Command(CM_DIRECTORY);
  ASSERT_TRUE(Dialogs.ScriptDone()) << "no editor opened";
  ASSERT_EQ(Box.Shown.size(), 1u);
  EXPECT_EQ(Box.Shown[0].substr(0, Box.Shown[0].find('|')),
            "The entry \"Long\" is too long to edit here; edit Tavlin.ini itself.");
  EXPECT_EQ(ReadFile("Tavlin.ini"), ini);
}

TEST_F(WindowDirectoryTest, ASettingsFileThatCannotBeWrittenIsToldAndKept) {
  Start();
  ASSERT_EQ(::chmod("Tavlin.ini", 0444), 0);
  Dialogs.ExpectDialogButton("DIRECTORY", DirectoryAdd);
  Dialogs.ExpectDialog("DIRECTORYENTRY", true, Fields("PTT", "ptt.example.org"));
  Dialogs.ExpectDialogButton("DIRECTORY", 2);
  Command(CM_DIRECTORY);
  ASSERT_EQ(Box.Shown.size(), 1u);
  // Finding the prefix at position 0 is a starts-with test; the rest of the message is left
  // unchecked.
  EXPECT_EQ(Box.Shown[0].rfind("The directory is not saved in ", 0), 0u) << Box.Shown[0];
  // The list opened after the failed save still has two rows: the new entry is not kept in memory
  // either.
  EXPECT_EQ(Rows(2).size(), 2u);
  ::chmod("Tavlin.ini", 0644);
  EXPECT_EQ(ReadFile("Tavlin.ini"), Ini);
}

TEST_F(WindowDirectoryTest, ManyEntriesComePageByPage) {
  std::string ini = "[Directory]\n";
  for (int i = 1; i <= 10; ++i)
    ini += "Host" + std::to_string(i) + "=host" + std::to_string(i) + ".example.org\n";
  Start(ini);
  // With no modem a bare host name is taken as a telnet address, so the choice shows up in Lines.
  Comm.Modem = false;
  Dialogs.ExpectDialogButton("DIRECTORY", DirectoryMore);
  // Row ids start again on each page: the second row of page two is entry 8 + 2, Host10.
  Dialogs.ExpectDialogButton("DIRECTORY", 1, [](TDialogEdits& e) { e.Click(DirectoryFirstRow + 1); });
  Command(CM_DIRECTORY);
  ASSERT_TRUE(Dialogs.ScriptDone());
  EXPECT_EQ(Rows(0).size(), 8u);
  EXPECT_EQ(Control(0, DirectoryHeading).Text, "Entries 1 to 8 of 10");
  EXPECT_EQ(Rows(1).size(), 2u);
  EXPECT_EQ(Control(1, DirectoryHeading).Text, "Entries 9 to 10 of 10");
  EXPECT_EQ(Lines, std::vector<std::string>{"0 telnet://host10.example.org"});
}

// Each case dials a single entry and checks every way out: bytes to the modem, a line for the
// port, or a box. A refused entry leaves the other lists empty, so the port is neither set nor
// opened again. Through the modem the port stays open, and the terminal is set only where the
// entry names an emulation.
TEST_F(WindowDirectoryTest, DialingAnEntry) {
  struct TCase {
    const char* What;
    std::string Entry;  // the value of the one entry "E"
    bool Modem;         // a modem answers on the port
    std::string NotPrivate;
    std::string Sent;                // to the modem
    std::vector<std::string> Lines;  // UseLine's calls
    std::vector<std::string> Told;   // SetTerminal's and OpenComm's calls, in order
    std::string Refused;             // the box's text
  } cases[] = {
      {"a number through the modem",
       "9,5551234, emulation=ansi",
       true,
       "",
       "ATDT9,5551234\r\n",
       {},
       {"0 XTERM-256COLOR 80x24"},
       ""},
      {"a host through an internet modem",
       "bbs.example.org",
       true,
       "",
       "ATDTbbs.example.org\r\n",
       {},
       {},
       ""},
      {"a telnet address as the port's line",
       "telnet://bbs.example.org, emulation=ansi, size=132x43",
       true,
       "",
       "",
       {"0 telnet://bbs.example.org"},
       {"0 XTERM-256COLOR 132x43", "open Com1"},
       ""},
      {"a host where no modem answers",
       "bbs.example.org:2323",
       false,
       "",
       "",
       {"0 telnet://bbs.example.org:2323"},
       {"0 ANSI 80x60", "open Com1"},
       ""},
      {"a program from a private file",
       "exec:ssh bbs",
       true,
       "",
       "",
       {"0 exec:ssh bbs runs"},
       {"0 ANSI 80x60", "open Com1"},
       ""},
      {"a program from a file others may write",
       "exec:ssh bbs",
       true,
       "Tavlin.ini may be written by group staff",
       "",
       {},
       {},
       "E: its program is not run: Tavlin.ini may be written by group staff"},
      {"a number where no modem answers",
       "5551234",
       false,
       "",
       "",
       {},
       {},
       "E: no modem answers on this port to dial 5551234"},
      {"a device",
       "/dev/ttyUSB0",
       true,
       "",
       "",
       {},
       {},
       "E: a serial device is chosen in the Configuration dialog or on the command line"},
      {"an encoding unknown",
       "host.org, encoding=koi8",
       true,
       "",
       "",
       {},
       {},
       "E: the encoding \"koi8\" is not one Tavlin knows"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Window.reset();
    Box.Shown.clear();
    Lines.clear();
    Start("[Directory]\nE=" + c.Entry + "\n");
    // Set after Start, since HasModem and WhyNotPrivate look at these values only when called.
    Comm.Modem = c.Modem;
    NotPrivate = c.NotPrivate;
    Dialogs.ExpectDialogButton("DIRECTORY", 1);
    Command(CM_DIRECTORY);
    ASSERT_TRUE(Dialogs.ScriptDone());
    EXPECT_EQ(Comm.Written, c.Sent);
    EXPECT_EQ(Lines, c.Lines);
    EXPECT_EQ(Comm.Told, c.Told);
    if (c.Refused.empty()) {
      // The text after << is evaluated only when the check fails, so Shown[0] is not touched while
      // the list is empty.
      EXPECT_TRUE(Box.Shown.empty()) << Box.Shown[0];
    } else {
      ASSERT_EQ(Box.Shown.size(), 1u);
      EXPECT_EQ(Box.Shown[0].substr(0, Box.Shown[0].find('|')), c.Refused);
    }
    EXPECT_EQ(Settings.PhoneNumber, TTermSettings{}.PhoneNumber) << "the Dial dialog's number stays";
  }
}

TEST_F(WindowDirectoryTest, TheEntrysEncodingAndEmulationAreTheWindowsFromThen) {
  Start("[Directory]\nBig5 host=telnet://host, encoding=big5\nHZ host=telnet://other, emulation=tavlin\n");
  // This Lines is the window's own screen, null under the ANSI emulation; the fixture's Lines
  // holds UseLine's calls.
  ASSERT_NE(TTermWindowView(*Window).Lines, nullptr) << "today's terminal at start";
  Dialogs.ExpectDialogButton("DIRECTORY", 1);
  Command(CM_DIRECTORY);
  EXPECT_EQ(TTermWindowView(*Window).Lines, nullptr) << "Big5 is shown by the ANSI emulation";
  EXPECT_EQ(Comm.Told, (std::vector<std::string>{"0 XTERM-256COLOR 80x24", "open Com1"}));
  // Only the port's log is cleared between the two dials; Lines keeps both for the last check.
  Comm.Told.clear();
  Dialogs.ExpectDialogButton("DIRECTORY", 1, [](TDialogEdits& e) { e.Click(DirectoryFirstRow + 1); });
  Command(CM_DIRECTORY);
  EXPECT_NE(TTermWindowView(*Window).Lines, nullptr);
  EXPECT_EQ(Comm.Told, (std::vector<std::string>{"0 ANSI 80x60", "open Com1"}));
  EXPECT_EQ(Lines, (std::vector<std::string>{"0 telnet://host", "0 telnet://other"}));
}

TEST_F(WindowDirectoryTest, APortThatCannotTakeTheLineIsOpenedAgainAsItWas) {
  Start("[Directory]\nE=telnet://host\n");
  LineTaken = false;
  Dialogs.ExpectDialogButton("DIRECTORY", 1);
  Command(CM_DIRECTORY);
  // One open and no SetTerminal: the port comes back under its old name, and the terminal is not
  // set for a line that was refused.
  EXPECT_EQ(Comm.Told, std::vector<std::string>{"open Com1"});
  ASSERT_EQ(Box.Shown.size(), 1u);
  EXPECT_EQ(Box.Shown[0].substr(0, Box.Shown[0].find('|')), "E: the port cannot take telnet://host");
}

}  // namespace
}  // namespace tavlin::testing

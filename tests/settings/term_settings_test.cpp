/*
 * Checks the way terminal settings travel between a TTermSettings record and an INI file, together
 * with the path of that file and the text form of the font key. Most tests put exact bytes into a
 * temporary directory, load them into a record and compare its fields, or save the record and
 * compare the file's bytes. A load changes just the fields whose keys are present, so what the
 * record held beforehand is part of the test. A save edits the file already there, so line ends,
 * blanks and key order count as results too.
 */
#include "settings/term_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/profile.h"
#include "tests/support/files.h"

namespace tavlin {
namespace {

using testing::ReadFile;
using testing::TTempDir;
using testing::WriteFile;

// The exact text that saving an untouched record creates where no file exists. It is compared byte
// by byte, so key order, the blank line between the sections and the absence of a Font key all
// matter.
const std::string DefaultFile =
    "[Terminal Setting]\n"
    "Comm Port=1\n"
    "Baud=24\n"
    "Parity=n\n"
    "Stop Bits=1\n"
    "Data Bits=8\n"
    "Modem Initial Sequence=ATZ\n"
    "\n"
    "[Dialing]\n"
    "DialStart=ATDT\n"
    "PhoneNumber=5550123\n";

// Each test gets its own directory. The settings file does not exist in it until the test writes
// or saves one, which is how the first-start case arises.
class SettingsFile : public ::testing::Test {
 protected:
  TTempDir Dir;
  // Initialised from Dir, so it must stay declared after it: members are constructed in
  // declaration order.
  std::string Path = Dir.File("Tavlin.ini");

  // Loads into a freshly built record, so a field without a key in contents shows its built-in
  // value. The file stays at Path, and a later SaveSettings in the same test therefore edits these
  // contents instead of creating a new file.
  TTermSettings LoadFrom(const std::string& contents) {
    WriteFile(Path, contents);
    TTermSettings s;
    LoadSettings(s, Path);
    return s;
  }
};

TEST_F(SettingsFile, FirstStartWithoutFileKeepsDefaultsAndSaveWritesAllEightKeys) {
  TTermSettings s;
  LoadSettings(s, Path);
  EXPECT_EQ(s.CommPort, '1');
  EXPECT_EQ(s.BaudCode, 24);
  EXPECT_EQ(s.ParityChar, 'n');
  EXPECT_EQ(s.StopBitsChar, '1');
  EXPECT_EQ(s.DataBitsChar, '8');
  EXPECT_EQ(s.ModemInit, "ATZ");
  EXPECT_EQ(s.DialPrefix, "ATDT");
  EXPECT_EQ(s.PhoneNumber, "5550123");
  SaveSettings(s, Path);
  EXPECT_EQ(ReadFile(Path), DefaultFile);
}

TEST_F(SettingsFile, SavedFileReadsBackToTheSameValues) {
  TTermSettings s;
  s.CommPort = '3';
  s.BaudCode = 96;
  s.ParityChar = 'e';
  s.StopBitsChar = '2';
  s.DataBitsChar = '7';
  s.ModemInit = " AT&F E1 ";  // blanks at the ends must survive
  s.DialPrefix = "ATDP";
  s.PhoneNumber = "9,,555-0199";
  SaveSettings(s, Path);
  TTermSettings back;
  // Preset to text found nowhere in the file, so a load that skipped one of these keys would show
  // up as "stale".
  back.ModemInit = back.DialPrefix = back.PhoneNumber = "stale";
  LoadSettings(back, Path);
  EXPECT_EQ(back.CommPort, '3');
  EXPECT_EQ(back.BaudCode, 96);
  EXPECT_EQ(back.ParityChar, 'e');
  EXPECT_EQ(back.StopBitsChar, '2');
  EXPECT_EQ(back.DataBitsChar, '7');
  EXPECT_EQ(back.ModemInit, " AT&F E1 ");
  EXPECT_EQ(back.DialPrefix, "ATDP");
  EXPECT_EQ(back.PhoneNumber, "9,,555-0199");
}

TEST_F(SettingsFile, MissingKeyAmongPresentOnesKeepsItsDefault) {
  TTermSettings s = LoadFrom("[Terminal Setting]\nParity=e\nData Bits=7\n");
  EXPECT_EQ(s.ParityChar, 'e');
  EXPECT_EQ(s.DataBitsChar, '7');
  EXPECT_EQ(s.StopBitsChar, '1');
  EXPECT_EQ(s.BaudCode, 24);
}

// The record is changed before the load, which tells "leave the field alone" apart from "reset it
// to the default". With a fresh record, as in the test above, both would look the same.
TEST_F(SettingsFile, MissingKeysKeepTheCurrentValuesNotTheBuiltInOnes) {
  WriteFile(Path, "[Dialing]\nPhoneNumber=123\n");
  TTermSettings s;
  s.CommPort = '4';
  s.BaudCode = 48;
  s.StopBitsChar = '2';
  s.DialPrefix = "ATDP";
  LoadSettings(s, Path);
  EXPECT_EQ(s.CommPort, '4');
  EXPECT_EQ(s.BaudCode, 48);
  EXPECT_EQ(s.StopBitsChar, '2');
  EXPECT_EQ(s.DialPrefix, "ATDP");
  EXPECT_EQ(s.PhoneNumber, "123");
}

TEST_F(SettingsFile, TextsAreCutToFiftyCharacters) {
  // The first 50 characters of sixty are all '6', so a correct cut leaves exactly 50 sixes and
  // none of the digits after them. The text of exactly 50 checks that the limit itself still fits.
  const std::string fifty(50, '5'), sixty = std::string(50, '6') + "0123456789";
  TTermSettings s = LoadFrom("[Terminal Setting]\nModem Initial Sequence=" + sixty +
                             "\n[Dialing]\nDialStart=" + fifty + "\nPhoneNumber=" + sixty + "\n");
  EXPECT_EQ(s.DialPrefix, fifty);
  EXPECT_EQ(s.PhoneNumber, std::string(50, '6'));
  EXPECT_EQ(s.ModemInit, std::string(50, '6'));
}

TEST_F(SettingsFile, LineCharactersTakeFirstCharacterOrNoneWhenEmpty) {
  // A key that is present but empty, or holds only blanks, gives '\0' and not the default '1' or
  // '8'; only a missing key keeps the old value. Longer values give their first character: 23
  // becomes '2' and even becomes 'e'.
  TTermSettings s = LoadFrom("[Terminal Setting]\nComm Port=23\nParity=even\nStop Bits=\nData Bits=  \n");
  EXPECT_EQ(s.CommPort, '2');
  EXPECT_EQ(s.ParityChar, 'e');
  EXPECT_EQ(s.StopBitsChar, '\0');
  EXPECT_EQ(s.DataBitsChar, '\0');
  // An empty character is saved as an empty value and stays empty.
  SaveSettings(s, Path);
  TTermSettings back;
  LoadSettings(back, Path);
  EXPECT_EQ(back.StopBitsChar, '\0');
  EXPECT_EQ(back.DataBitsChar, '\0');
  EXPECT_NE(ReadFile(Path).find("Stop Bits=\n"), std::string::npos);
}

TEST_F(SettingsFile, EmptyModemInitStaysEmpty) {
  TTermSettings s = LoadFrom("[Terminal Setting]\nModem Initial Sequence=\n");
  EXPECT_EQ(s.ModemInit, "");
  SaveSettings(s, Path);
  EXPECT_NE(ReadFile(Path).find("Modem Initial Sequence=\n"), std::string::npos);
}

// Loading and saving are not symmetric here: 9600 is held whole in the record, the save writes its
// first three digits, and the next load therefore gives 960.
TEST_F(SettingsFile, Baud9600ReadsWholeAndSavesAsThreeDigits) {
  TTermSettings s = LoadFrom("[Terminal Setting]\nBaud=9600\n");
  EXPECT_EQ(s.BaudCode, 9600);
  SaveSettings(s, Path);
  EXPECT_NE(ReadFile(Path).find("Baud=960\n"), std::string::npos);
  TTermSettings back;
  LoadSettings(back, Path);
  EXPECT_EQ(back.BaudCode, 960);
}

struct TAbsurdBaud {
  const char* Stored;
  uint16_t Expected;
};

class AbsurdBaudTest : public ::testing::TestWithParam<TAbsurdBaud> {};

// Values too large for 16 bits stop at 65535. Plain truncation would turn 65536 into 0 and 9600000
// into 31744. The 30-digit number is also beyond a 64-bit integer, so the limit has to hold while
// the digits are being read. Text that is no number and negative numbers give 0, not the default
// 24, because the key is present.
TEST_P(AbsurdBaudTest, ReadsWithoutWrapping) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  WriteFile(path, std::string("[Terminal Setting]\nBaud=") + GetParam().Stored + "\n");
  TTermSettings s;
  LoadSettings(s, path);
  EXPECT_EQ(s.BaudCode, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Values, AbsurdBaudTest,
                         ::testing::Values(TAbsurdBaud{"fast", 0}, TAbsurdBaud{"-2400", 0},
                                           TAbsurdBaud{"65535", 65535}, TAbsurdBaud{"65536", 65535},
                                           TAbsurdBaud{"9600000", 65535},
                                           TAbsurdBaud{"123456789012345678901234567890", 65535},
                                           TAbsurdBaud{"", 0}));

// The byte 0xff cannot occur in valid UTF-8, so this fails if the value is decoded or filtered on
// its way into the record.
TEST_F(SettingsFile, ControlBytesAndHighBytesComeThroughAsStored) {
  TTermSettings s = LoadFrom("[Terminal Setting]\nModem Initial Sequence=AT\x1b\x07\xff\n");
  EXPECT_EQ(s.ModemInit, "AT\x1b\x07\xff");
}

TEST_F(SettingsFile, CommentsForeignSectionsAndUnknownKeysSurviveSaveByteForByte) {
  const std::string handMade =
      "; Tavlin settings, edited by hand\r\n"
      "[Ports]\r\n"
      "Com1=/dev/ttyUSB0\r\n"
      "\r\n"
      "[terminal setting]\r\n"
      "; the modem on the desk\r\n"
      "Comm Port = 1\r\n"
      "Baud = 24\r\n"
      "Colour=green\r\n"
      "Parity = n\r\n"
      "Stop Bits = 1\r\n"
      "Data Bits = 8\r\n"
      "Modem Initial Sequence = ATZ\r\n"
      "\r\n"
      "[Other Program]\r\n"
      "PhoneNumber=999\r\n"
      "[Dialing]\r\n"
      "DialStart=ATDT\r\n"
      "PhoneNumber=5550123\r\n"
      "; end\r\n";
  TTermSettings s = LoadFrom(handMade);
  // The same key stands earlier under [Other Program] with 999, so a search that ignored sections
  // would return that.
  EXPECT_EQ(s.PhoneNumber, "5550123");
  SaveSettings(s, Path);
  // Saving equal values must find the lower-case section name and the keys with blanks around '=';
  // otherwise a second section or duplicate keys would appear.
  EXPECT_EQ(ReadFile(Path), handMade);

  // A changed value changes only its own bytes.
  s.BaudCode = 9600;
  s.PhoneNumber = "12";
  SaveSettings(s, Path);
  std::string expected = handMade;
  // The counts 9 and 19 are the lengths of the searched texts. Searching for the number as well
  // skips the PhoneNumber=999 line of the other section. 9600 is written as 960.
  expected.replace(expected.find("Baud = 24"), 9, "Baud = 960");
  expected.replace(expected.find("PhoneNumber=5550123"), 19, "PhoneNumber=12");
  EXPECT_EQ(ReadFile(Path), expected);
}

// A file far larger than settings ever are (here 10 MB with real settings at its end) is not taken:
// the values stay the built-in ones and the save leaves the file as it is.
TEST_F(SettingsFile, FileLargerThanOneMebibyteIsNeitherReadNorWritten) {
  // The junk keys push the file past ten million bytes before the real settings. Baud 48 and
  // number 777 differ from the defaults, so reading even just the end would be noticed.
  std::string big = "[Terminal Setting]\n";
  big.reserve(10'500'000);
  for (int i = 0; big.size() < 10'000'000; ++i) big += "Junk" + std::to_string(i) + "=some value here\n";
  big +=
      "Comm Port=1\nBaud=48\nParity=n\nStop Bits=1\nData Bits=8\nModem Initial Sequence=ATZ\n"
      "[Dialing]\nDialStart=ATDT\nPhoneNumber=777\n";
  TTermSettings s = LoadFrom(big);
  EXPECT_EQ(s.BaudCode, 24);
  EXPECT_EQ(s.PhoneNumber, TTermSettings{}.PhoneNumber);
  s.PhoneNumber = "778";
  SaveSettings(s, Path);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would put both huge strings into the failure
  // message.
  EXPECT_TRUE(ReadFile(Path) == big) << "the file was changed";
}

// Keys come from one reading of the file.
TEST_F(SettingsFile, LoadsFromOneReading) {
  WriteFile(Path, "[Terminal Setting]\nBaud=96\n[Dialing]\nPhoneNumber=42\n");
  const TProfileText file = ReadPrivateProfile(Path);
  // With the file gone before the load, the values can come only from the text already read.
  std::filesystem::remove(Path);
  TTermSettings s;
  LoadSettings(s, file);
  EXPECT_EQ(s.BaudCode, 96);
  EXPECT_EQ(s.PhoneNumber, "42");
}

// An editor's byte-order mark hides nothing, and a save keeps it without adding a second section.
TEST_F(SettingsFile, ByteOrderMarkIsSkippedAndKept) {
  TTermSettings s = LoadFrom("\xEF\xBB\xBF[Terminal Setting]\nComm Port=2\n[Dialing]\nPhoneNumber=42\n");
  EXPECT_EQ(s.CommPort, '2');
  EXPECT_EQ(s.PhoneNumber, "42");
  // Back to the defaults, so the save has to overwrite the 2 and 42 just loaded.
  s = TTermSettings{};
  SaveSettings(s, Path);
  // Present keys are changed where they stand and missing ones go to the end of their own section.
  // That is why DialStart follows PhoneNumber here, the reverse of DefaultFile.
  EXPECT_EQ(ReadFile(Path),
            "\xEF\xBB\xBF[Terminal Setting]\nComm Port=1\nBaud=24\nParity=n\nStop Bits=1\nData Bits=8\n"
            "Modem Initial Sequence=ATZ\n[Dialing]\nPhoneNumber=5550123\nDialStart=ATDT\n");
}

// If only a line feed ended a line, this whole text would be a single line and none of the keys
// would be found.
TEST_F(SettingsFile, CrOnlyFileReadsAsLines) {
  TTermSettings s =
      LoadFrom("[Terminal Setting]\rBaud=48\rModem Initial Sequence=ATQ0\r[Dialing]\rPhoneNumber=42\r");
  EXPECT_EQ(s.BaudCode, 48);
  EXPECT_EQ(s.ModemInit, "ATQ0");
  EXPECT_EQ(s.PhoneNumber, "42");
}

// A hand-edited "" is the empty text: the modem is sent nothing, not two quotes.
TEST_F(SettingsFile, TwoQuotesAreAnEmptyModemInitialSequence) {
  TTermSettings s = LoadFrom("[Terminal Setting]\nModem Initial Sequence=\"\"\n");
  EXPECT_EQ(s.ModemInit, "");
}

TEST_F(SettingsFile, SaveIntoReadOnlyPlaceFailsQuietlyAndKeepsOldFile) {
  // A plain file used as a directory makes the path impossible to open even for root, whom
  // permission bits would not stop.
  std::string notAFolder = Dir.File("plain");
  WriteFile(notAFolder, "keep");
  TTermSettings s;
  SaveSettings(s, notAFolder + "/Tavlin.ini");  // nothing to catch, nothing to crash
  EXPECT_EQ(ReadFile(notAFolder), "keep");
}

struct TPathCase {
  std::string Directory;
  std::string Expected;
};

TEST(IniPath, JoinsWithOneSlash) {
  // 5001 characters, longer than Linux's PATH_MAX of 4096: the joining works on text alone and
  // must not cut it.
  const std::string deep = "/" + std::string(5000, 'd');
  for (const TPathCase& c :
       {TPathCase{"/a/b", "/a/b/Tavlin.ini"}, TPathCase{"/", "/Tavlin.ini"},
        TPathCase{"/home/user/", "/home/user/Tavlin.ini"}, TPathCase{deep, deep + "/Tavlin.ini"}})
    EXPECT_EQ(MakeIniPath(c.Directory), c.Expected) << c.Directory.substr(0, 40);
}

TEST(IniPath, CurrentDirectoryAtStart) {
  TTempDir dir;
  std::string before = std::filesystem::current_path().string();
  // The working directory belongs to the whole process, so both results are collected first and
  // the old directory is restored before they are compared.
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  std::string got = CurrentIniPath();
  ASSERT_EQ(::chdir("/"), 0);
  std::string atRoot = CurrentIniPath();
  ASSERT_EQ(::chdir(before.c_str()), 0);
  // The temporary directory may be reached through a symbolic link, so the expected path is
  // resolved first.
  EXPECT_EQ(got, std::filesystem::canonical(dir.Path()).string() + "/Tavlin.ini");
  EXPECT_EQ(atRoot, "/Tavlin.ini");
}

}  // namespace
}  // namespace tavlin

namespace tavlin {
namespace {

// The Font key: the family may hold commas and blanks, the size is what follows the last comma.
TEST(FontKey, FamilyUpToTheLastCommaAndASizeOfOneToThreeDigits) {
  struct TCase {
    std::string Text, Family;
    int Size;
  };
  // The split is at the last comma, so "Odd, Name,9" keeps its inner comma. A bad size costs only
  // the size: the family is still taken, and 9999 gives 0 instead of being cut to 999.
  const std::vector<TCase> cases = {
      {"DejaVu Sans Mono,18", "DejaVu Sans Mono", 18},
      {"Odd, Name,9", "Odd, Name", 9},
      {",16", "", 16},                            // the window layer's face at 16
      {"Liberation Mono", "Liberation Mono", 0},  // no size: the default
      {"Liberation Mono,", "Liberation Mono", 0},
      {"Liberation Mono,1e3", "Liberation Mono", 0},
      {"Liberation Mono,-4", "Liberation Mono", 0},
      {"Liberation Mono,9999", "Liberation Mono", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // Neither starting value is an expected result, so each case proves that both outputs are
    // written, even when the text has no size.
    std::string family = "before";
    int size = -1;
    ParseFontKey(c.Text, family, size);
    EXPECT_EQ(family, c.Family);
    EXPECT_EQ(size, c.Size);
  }
  EXPECT_EQ(FontKeyText("DejaVu Sans Mono", 18), "DejaVu Sans Mono,18");
}

TEST_F(SettingsFile, AChosenFontIsSavedAndReadBackAndNoneLeavesTheFileAsBefore) {
  TTermSettings s;
  SaveSettings(s, Path);
  EXPECT_EQ(ReadFile(Path), DefaultFile);  // no Font key until one is chosen
  s.FontFamily = "DejaVu Sans Mono";
  s.FontSize = 18;
  SaveSettings(s, Path);
  // The newlines on both sides make this match a whole line. The key is added to a file that the
  // first save wrote without it.
  EXPECT_NE(ReadFile(Path).find("\nFont=DejaVu Sans Mono,18\n"), std::string::npos) << ReadFile(Path);
  TTermSettings back;
  LoadSettings(back, Path);
  EXPECT_EQ(back.FontFamily, "DejaVu Sans Mono");
  EXPECT_EQ(back.FontSize, 18);
  // A file without the key keeps the values the record had.
  const TTermSettings none = LoadFrom(DefaultFile);
  EXPECT_EQ(none.FontFamily, "");
  EXPECT_EQ(none.FontSize, 0);
}

}  // namespace
}  // namespace tavlin

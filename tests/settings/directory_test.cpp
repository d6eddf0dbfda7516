// The dialling directory as the user writes it in Tavlin.ini, and as Tavlin saves it.
#include "settings/directory.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

// Marks the text as already read, so the directory code works on it without a file on disk. The
// path matters only as the prefix of the problem sentences checked below.
TProfileText Ini(std::string text) {
  TProfileText ini;
  ini.Path = "Tavlin.ini";
  ini.State = TProfileText::TState::Read;
  ini.Text = std::move(text);
  return ini;
}

TEST(Directory, EntriesInTheFilesOrderWithWhatEachHostWants) {
  std::vector<std::string> problems;
  const auto entries =
      LoadDirectory(Ini("[Terminal Setting]\nBaud=96\n"
                        "[Directory]\n"
                        "Shuimu=telnet://bbs.example.org, encoding=GBK, emulation=ansi, size=80x24\n"
                        "Office modem = 9,5551234 \n"
                        "; a comment\n"
                        "PTT=ptt.example.org:23,Encoding=big5\n"
                        "Board=exec:picocom -b 115200 /dev/ttyUSB0\n"
                        "Broken=telnet://x, size=80\n"
                        "Odd=telnet://x, colour=red\n"
                        "Empty=\n"
                        "shuimu=telnet://second.example.org\n"
                        "[Dialing]\nPhoneNumber=123\n"),
                    problems);
  // The section holds eight keys: four become entries, three are refused with a sentence, and the
  // second "shuimu" is dropped in silence because names are compared without case.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].Name, "Shuimu");
  EXPECT_EQ(entries[0].Address, "telnet://bbs.example.org");
  // The file says GBK; the entry keeps the encoding's name in lower case.
  EXPECT_EQ(entries[0].Encoding, "gbk");
  EXPECT_EQ(entries[0].Emulation, "ansi");
  EXPECT_EQ(entries[0].Columns, 80);
  EXPECT_EQ(entries[0].Rows, 24);
  EXPECT_EQ(entries[1].Name, "Office modem");
  EXPECT_EQ(entries[1].Address, "9,5551234") << "a phone number's commas are its own";
  EXPECT_EQ(entries[2].Address, "ptt.example.org:23");
  EXPECT_EQ(entries[2].Encoding, "big5");
  EXPECT_EQ(entries[3].Address, "exec:picocom -b 115200 /dev/ttyUSB0");
  // One bad option costs the whole entry: Broken has an address, yet its size without rows leaves
  // nothing of it in the list.
  EXPECT_EQ(problems,
            (std::vector<std::string>{
                "Tavlin.ini: [Directory] Broken: size \"80\" is not COLSxROWS (10 to 1000 columns, 2 to "
                "1000 rows); left out",
                "Tavlin.ini: [Directory] Odd: \"colour=red\" is not encoding=, emulation= or size=; left out",
                "Tavlin.ini: [Directory] Empty: no number or address; left out"}));
  // Lookup ignores case and the blanks around the name.
  ASSERT_NE(FindDirectoryEntry(entries, " SHUIMU "), nullptr);
  EXPECT_EQ(FindDirectoryEntry(entries, "shuimu")->Address, "telnet://bbs.example.org")
      << "the first of a name";
  EXPECT_EQ(FindDirectoryEntry(entries, "nobody"), nullptr);
}

TEST(Directory, WhatIsSavedReadsBackTheSame) {
  // Zero columns and rows stand for no size given. Reading refuses sizes below 10x2, so a written
  // size=0x0 could not come back; these entries pass only if the size is omitted.
  const TDirectoryEntry cases[] = {
      {"Shuimu", "telnet://bbs.example.org:2323", "gbk", "ansi", 100, 30},
      {"Office modem", "9,,5551234", "", "", 0, 0},
      {"Board", "exec:ssh -t 'my board'", "utf-8", "", 0, 0},
  };
  for (const TDirectoryEntry& entry : cases) {
    TDirectoryEntry back;
    std::string why;
    // The name goes in separately because the value holds only what stands after the equals sign.
    ASSERT_TRUE(ParseDirectoryEntry(entry.Name, DirectoryValue(entry), back, why)) << why;
    EXPECT_EQ(back.Address, entry.Address);
    EXPECT_EQ(back.Encoding, entry.Encoding);
    EXPECT_EQ(back.Emulation, entry.Emulation);
    EXPECT_EQ(back.Columns, entry.Columns);
    EXPECT_EQ(back.Rows, entry.Rows);
  }
  // The round trip would not notice a changed option order or spelling, so the exact text is
  // pinned once.
  EXPECT_EQ(DirectoryValue(cases[0]),
            "telnet://bbs.example.org:2323, encoding=gbk, emulation=ansi, size=100x30");
}

TEST(Directory, SectionKeysListedOnceInOrder) {
  const TProfileText ini = Ini("[directory]\nb=1\na=2\nB=3\n[Other]\nc=4\n[Directory]\nd=5\n");
  // The two sections differ in case but count as one, so d follows a. B repeats b and is not
  // listed again; the first spelling stays.
  EXPECT_EQ(GetPrivateProfileKeys("Directory", ini), (std::vector<std::string>{"b", "a", "d"}));
  EXPECT_TRUE(GetPrivateProfileKeys("Missing", ini).empty());
  EXPECT_TRUE(GetPrivateProfileKeys("Directory", TProfileText{}).empty());
}

}  // namespace
}  // namespace tavlin

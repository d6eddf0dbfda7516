/*
 * Checks, byte for byte, how settings text is read and how a change is put back into it. Each test
 * makes a temporary folder of its own, so no state passes between tests and their order does not
 * matter. Most plant a file with exact bytes, call a lookup or a write by path, and compare the
 * value returned or the whole file afterwards. The writing tests lean on the reading rules: a key
 * has to land where the lookup finds it first, and bytes not asked to change must stay. The last
 * tests feed random bytes and very long lines through the same calls.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <random>
#include <vector>

#include "tests/support/files.h"

namespace tavlin {
namespace {

using testing::ReadFile;
using testing::TTempDir;
using testing::WriteFile;
using namespace std::string_literals;

// File is a std::string and not a const char* so that a case can hold a NUL byte; such a case
// needs the s suffix on its literal, or the text would end at the NUL before it reached the file.
struct TReadCase {
  const char* Name;
  std::string File;
  const char* Section;
  const char* Key;
  std::string Expected;  // "<default>" when the default must come back
};

class ProfileReadTest : public ::testing::TestWithParam<TReadCase> {};

// The default is a text that no case stores, which keeps a key present with an empty value ("k="
// gives "") apart from a key that was not found. The room of 256 is larger than any value here, so
// nothing is cut.
TEST_P(ProfileReadTest, ReadsValueOrDefault) {
  const TReadCase& c = GetParam();
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  WriteFile(path, c.File);
  EXPECT_EQ(GetPrivateProfileString(c.Section, c.Key, "<default>", 256, path), c.Expected);
}

// Blanks around a value go first, then one outer pair of quotes: three quotes in a row leave one,
// four leave two, and a lone quote has no partner and stays. The first match in file order wins,
// also across repeated sections, so k=1 beats the later 2 and 3, while a key missing from the
// first [S] is still found in a later [s]. The case names become test names and must be unique,
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Syntax, ProfileReadTest,
    ::testing::Values(
        TReadCase{"Plain", "[S]\nk=v\n", "S", "k", "v"},
        TReadCase{"BlanksAroundNamesAndValues", "  [  S  ]  \n \t k \t = \t v w \t \n", "S", "k", "v w"},
        TReadCase{"SectionCaseIgnored", "[terminal setting]\nBaud=24\n", "Terminal Setting", "Baud", "24"},
        TReadCase{"KeyCaseIgnored", "[S]\nCOMM PORT=2\n", "S", "Comm Port", "2"},
        TReadCase{"CrLf", "[S]\r\nk=v\r\nz=w\r\n", "S", "k", "v"},
        TReadCase{"NoFinalLineEnd", "[S]\nk=v", "S", "k", "v"},
        TReadCase{"CommentIsNoKey", "[S]\n;k=x\n", "S", "k", "<default>"},
        TReadCase{"IndentedComment", "[S]\n   ;k=x\nk=y\n", "S", "k", "y"},
        TReadCase{"EmptyValueIsNotDefault", "[S]\nk=\n", "S", "k", ""},
        TReadCase{"BlankValueIsEmpty", "[S]\nk=   \n", "S", "k", ""},
        TReadCase{"MissingKey", "[S]\nother=1\n", "S", "k", "<default>"},
        TReadCase{"MissingSection", "[T]\nk=1\n", "S", "k", "<default>"},
        TReadCase{"KeyOfAnotherSection", "[S]\n[T]\nk=1\n", "S", "k", "<default>"},
        TReadCase{"KeyBeforeAnySection", "k=1\n[S]\n", "S", "k", "<default>"},
        TReadCase{"FirstOfDuplicates", "[S]\nk=1\nk=2\n[S]\nk=3\n", "S", "k", "1"},
        TReadCase{"SecondBlockOfSameSection", "[S]\na=1\n[T]\nk=9\n[s]\nk=3\n", "S", "k", "3"},
        TReadCase{"SemicolonInsideValue", "[S]\nk=a ; b\n", "S", "k", "a ; b"},
        TReadCase{"EqualsInValue", "[S]\nk=a=b\n", "S", "k", "a=b"},
        TReadCase{"QuotedValueKeepsBlanks", "[S]\nk=\"  x  \"\n", "S", "k", "  x  "},
        TReadCase{"LoneQuoteStays", "[S]\nk=\"x\n", "S", "k", "\"x"},
        TReadCase{"TwoQuotesAreTheEmptyText", "[S]\nk=\"\"\n", "S", "k", ""},
        TReadCase{"TwoQuotesWithBlanksAround", "[S]\nk = \"\"  \r\n", "S", "k", ""},
        TReadCase{"QuotedBlank", "[S]\nk=\" \"\n", "S", "k", " "},
        TReadCase{"QuotedQuote", "[S]\nk=\"\"\"\n", "S", "k", "\""},
        TReadCase{"QuotedTwoQuotes", "[S]\nk=\"\"\"\"\n", "S", "k", "\"\""},
        TReadCase{"QuoteOnlyAtOneEnd", "[S]\nk=x\"\n", "S", "k", "x\""},
        TReadCase{"TextAfterSectionBracket", "[S] ; note\nk=v\n", "S", "k", "v"},
        TReadCase{"LineWithoutEquals", "[S]\nk\nk=v\n", "S", "k", "v"},
        TReadCase{"UnclosedBracketIsNoSection", "[S]\n[T\nk=v\n", "S", "k", "v"},
        TReadCase{"NulEndsValue", "[S]\nk=ab\0cd\n"s, "S", "k", "ab"},
        TReadCase{"LoneCrEndsALine", "[S]\nk=a\rb=c\n", "S", "b", "c"},
        TReadCase{"CrOnlyLineEnds", "[T]\rk=1\r[S]\rz=w\rk=v\r", "S", "k", "v"},
        TReadCase{"CrOnlyLastLineWithoutEnd", "[S]\rk=v", "S", "k", "v"},
        TReadCase{"CrCrLfIsTwoLineEnds", "[S]\r\r\nk=v\r\n", "S", "k", "v"},
        TReadCase{"ByteOrderMarkBeforeTheFirstSection", "\xEF\xBB\xBF[S]\r\nk=v\r\n", "S", "k", "v"},
        TReadCase{"ByteOrderMarkAlone", "\xEF\xBB\xBF", "S", "k", "<default>"},
        TReadCase{"ByteOrderMarkOnlyAtTheStart", "[S]\n\xEF\xBB\xBFk=v\n", "S", "k", "<default>"},
        TReadCase{"EmptyFile", "", "S", "k", "<default>"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Names match without regard to the case of every letter, and of nothing else: '@' and '`', '[' and
// '{' differ only in the bit that tells case for letters.
TEST(ProfileRead, CaseOfEveryLetterAndOfNothingElseIsIgnored) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  // Both directions are tried for each letter, for the section and the key at once: [SA] with KA
  // is looked up as sa and ka, then [sa] with ka as SA and KA. Folding only one of the two sides
  // would fail one half.
  for (char upper = 'A'; upper <= 'Z'; ++upper) {
    const char lower = static_cast<char>(upper - 'A' + 'a');
    WriteFile(path, std::string("[S") + upper + "]\nK" + upper + "=v\n");
    EXPECT_EQ(GetPrivateProfileString(std::string("s") + lower, std::string("k") + lower, "d", 10, path), "v")
        << upper;
    WriteFile(path, std::string("[s") + lower + "]\nk" + lower + "=v\n");
    EXPECT_EQ(GetPrivateProfileString(std::string("S") + upper, std::string("K") + upper, "d", 10, path), "v")
        << upper;
  }
  // Each pair differs only in bit 0x20, as '@' (0x40) and '`' (0x60) do. The first byte is stored
  // and the second asked for, so blindly setting that bit would find the key. The last two pairs
  // are upper and lower case letters in Latin-1, which shows that only ASCII letters are folded.
  for (const char* other : {"@`", "^~", "\\|", "_\x7f", "\xc0\xe0", "\xd6\xf6"}) {
    WriteFile(path, std::string("[S]\nk") + other[0] + "=v\n");
    EXPECT_EQ(GetPrivateProfileString("S", std::string("k") + other[1], "d", 10, path), "d") << other;
  }
}

// The room counts a place for a terminator, as a C buffer size does: room 4 gives the three
// characters "abc", and room 3 cuts the default "wxyz" to "wx".
TEST(ProfileRead, CutsValueAndDefaultToRoom) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  WriteFile(path, "[S]\nk=abcdef\n");
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", 4, path), "abc");
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", 1, path), "");
  // No room at all gives the empty text, the same as room 1. Taking one off the room without first
  // checking for zero would break this case.
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", 0, path), "");
  EXPECT_EQ(GetPrivateProfileString("S", "missing", "wxyz", 3, path), "wx");
}

// A missing file, a folder in its place and a missing parent folder all end in the caller's
// default, for text and for numbers alike; none of them is reported in another way by these calls.
TEST(ProfileRead, MissingOrUnreadableFileGivesDefault) {
  TTempDir dir;
  EXPECT_EQ(GetPrivateProfileString("S", "k", "d", 10, dir.File("none.ini")), "d");
  EXPECT_EQ(GetPrivateProfileString("S", "k", "d", 10, dir.Path().string()), "d");  // a folder
  EXPECT_EQ(GetPrivateProfileString("S", "k", "d", 10, dir.File("none/x.ini")), "d");
  EXPECT_EQ(GetPrivateProfileInt("S", "k", 7, dir.File("none.ini")), 7u);
}

// Lookups in a file read once do not read it again.
TEST(ProfileRead, OneReadingServesEveryLookup) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  WriteFile(path, "[S]\na=1\nb=2\n");
  const TProfileText profile = ReadPrivateProfile(path);
  ASSERT_EQ(profile.State, TProfileText::TState::Read);
  // With the file gone, a lookup that went back to the disk would give "d" and 0 instead of 1 and
  // 2.
  std::filesystem::remove(path);
  EXPECT_EQ(GetPrivateProfileString("S", "a", "d", 10, profile), "1");
  EXPECT_EQ(GetPrivateProfileInt("S", "b", 0, profile), 2u);
}

// A file over 1 MiB is no settings file: not read, and never written.
TEST(ProfileRead, FileLargerThanOneMebibyteIsNotTaken) {
  struct Case {
    std::size_t Size;
    bool Taken;
  };
  // The limit itself is still accepted and one byte more is not, so the comparison must not be off
  // by one. The 50 MiB case is far past it.
  for (const Case c :
       {Case{MaxProfileBytes, true}, Case{MaxProfileBytes + 1, false}, Case{50 << 20, false}}) {
    TTempDir dir;
    std::string path = dir.File("Tavlin.ini");
    // The key sits in the last 12 bytes, behind nothing but empty lines. For 50 MiB that is
    // 52428800 - 12 = 52428788 line ends. A reader that took only the first part of the file would
    // miss the key, so "found" proves the file was read to its end.
    const std::string tail = "[S]\nk=found\n";
    std::string file(c.Size - tail.size(), '\n');
    file += tail;
    WriteFile(path, file);
    const TProfileText profile = ReadPrivateProfile(path);
    EXPECT_EQ(profile.State, c.Taken ? TProfileText::TState::Read : TProfileText::TState::NotTaken) << c.Size;
    EXPECT_EQ(GetPrivateProfileString("S", "k", "d", 10, path), c.Taken ? "found" : "d") << c.Size;
    if (c.Taken) continue;
    EXPECT_NE(profile.Reason.find("larger than 1 MiB"), std::string::npos) << profile.Reason;
    std::string why;
    EXPECT_FALSE(WritePrivateProfileStrings({{"S", "k", "new"}}, path, &why));
    EXPECT_NE(why.find("larger than 1 MiB"), std::string::npos) << why;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts on a failure, here a
    // mebibyte or more each.
    EXPECT_TRUE(ReadFile(path) == file) << "a file not taken was changed";
  }
}

// Opening a FIFO for reading in the ordinary way waits until someone opens it for writing, and
// nobody does here. The lookup therefore has to return by itself with the default, and the write
// has to refuse; a mistake shows as a test that never ends.
TEST(ProfileRead, FifoInPlaceOfFileDoesNotHang) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(GetPrivateProfileString("S", "k", "d", 10, path), "d");
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", path));
}

struct TIntCase {
  const char* Stored;
  unsigned Expected;
};

class ProfileIntTest : public ::testing::TestWithParam<TIntCase> {};

// The default of 42 is none of the expected numbers, so a 0 for "abc" or for an empty value shows
// that a key which is present but has no leading digits counts as 0 and does not fall back to the
// default.
TEST_P(ProfileIntTest, TakesLeadingDigits) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  WriteFile(path, "[S]\nk="s + GetParam().Stored + "\n");
  EXPECT_EQ(GetPrivateProfileInt("S", "k", 42, path), GetParam().Expected) << GetParam().Stored;
}

// Digits are taken until the first other character, so "12abc" gives 12. Leading zeros stay
// decimal: "0024" is 24, not the octal 20. A sign is no digit, which makes "-5" and "+5" both 0.
// Twenty nines stop at UINT_MAX instead of wrapping round to some smaller number.
INSTANTIATE_TEST_SUITE_P(Values, ProfileIntTest,
                         ::testing::Values(TIntCase{"24", 24}, TIntCase{"9600", 9600}, TIntCase{"0024", 24},
                                           TIntCase{"12abc", 12}, TIntCase{" 7 ", 7}, TIntCase{"abc", 0},
                                           TIntCase{"", 0}, TIntCase{"-5", 0}, TIntCase{"+5", 0},
                                           TIntCase{"4294967295", UINT_MAX},
                                           TIntCase{"99999999999999999999", UINT_MAX}));

// The counterpart of the empty value above: only a key that is absent brings back the default.
TEST(ProfileInt, MissingKeyGivesDefault) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  WriteFile(path, "[S]\nother=3\n");
  EXPECT_EQ(GetPrivateProfileInt("S", "k", 42, path), 42u);
}

TEST(ProfileWrite, CreatesFileSectionAndKeys) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  ASSERT_TRUE(WritePrivateProfileString("S", "a", "1", path));
  EXPECT_EQ(ReadFile(path), "[S]\na=1\n");
  ASSERT_TRUE(WritePrivateProfileString("S", "b", "2", path));
  ASSERT_TRUE(WritePrivateProfileString("T", "c", "3", path));
  // "s" matches the existing [S], so no third section appears. D goes after b=2 and before the
  // blank line that parts the sections, and it keeps the capital it was given.
  ASSERT_TRUE(WritePrivateProfileString("s", "D", "4", path));
  EXPECT_EQ(ReadFile(path), "[S]\na=1\nb=2\nD=4\n\n[T]\nc=3\n");
}

// The key is asked for as "key" while the file spells it "Key". Only the nine characters of "old
// value" give way to "new"; the indent, the spelling, the blanks around the equals sign, the three
// blanks at the end and the CR LF all stay.
TEST(ProfileWrite, ReplacesOnlyTheValueKeepingEveryOtherByte) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  const std::string before =
      "; my modem\r\n[Other]\r\nBaud = 1200\r\n\r\n[S]\r\n  Key = old value   \r\n"
      "unknown=keep\r\n\r\n; trailing comment\r\n";
  WriteFile(path, before);
  ASSERT_TRUE(WritePrivateProfileString("S", "key", "new", path));
  EXPECT_EQ(ReadFile(path),
            "; my modem\r\n[Other]\r\nBaud = 1200\r\n\r\n[S]\r\n  Key = new   \r\n"
            "unknown=keep\r\n\r\n; trailing comment\r\n");
}

// A key taken out goes from every copy of its section, so no older copy reads back in its place;
// every other line keeps its bytes, and taking out what is not there writes the file unchanged.
TEST(ProfileWrite, RemovedKeyLeavesEveryCopyOfItsSection) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  WriteFile(path, "; top\r\n[D]\r\nA=1\r\n  a = again\r\nB=2\r\n[Other]\r\nA=keep\r\n[d]\r\nA=3");
  std::string why;
  // The fourth field marks a removal. In one save, "a" takes out A=1 and "  a = again" from [D]
  // and A=3 from [d], which has no line end of its own, while [Other] keeps its A. C is new and
  // goes after B=2, the last key left in the first copy.
  ASSERT_TRUE(WritePrivateProfileStrings({{"D", "a", "", true}, {"D", "C", "new"}}, path, &why)) << why;
  EXPECT_EQ(ReadFile(path), "; top\r\n[D]\r\nB=2\r\nC=new\r\n[Other]\r\nA=keep\r\n[d]\r\n");
  EXPECT_EQ(GetPrivateProfileString("D", "A", "none", 80, path), "none");
  ASSERT_TRUE(WritePrivateProfileStrings({{"D", "missing", "", true}}, path, &why)) << why;
  EXPECT_EQ(ReadFile(path), "; top\r\n[D]\r\nB=2\r\nC=new\r\n[Other]\r\nA=keep\r\n[d]\r\n");
}

// "new" goes right after a=1, ahead of the blank line and the comment, which belongs to [T]. In
// [T] the last line has no end, so b=2 first gets its CR LF; without it the two keys would run
// together as "b=2more=y".
TEST(ProfileWrite, NewKeyGoesAfterTheSectionsLastKeyInTheFilesLineEnds) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  WriteFile(path, "[S]\r\na=1\r\n\r\n; about T\r\n[T]\r\nb=2");
  ASSERT_TRUE(WritePrivateProfileString("S", "new", "x", path));
  ASSERT_TRUE(WritePrivateProfileString("T", "more", "y", path));
  EXPECT_EQ(ReadFile(path), "[S]\r\na=1\r\nnew=x\r\n\r\n; about T\r\n[T]\r\nb=2\r\nmore=y\r\n");
}

// A section that appears more than once: a key is written where the reader will look for it, so that
// every value written reads back, and the other copies keep every byte.
TEST(ProfileWrite, InARepeatedSectionAKeyGoesWhereTheReaderReads) {
  struct Case {
    const char* What;
    std::string File;
    const char* Key;
    std::string After;
  };
  // An existing key is looked for in every copy before a new one is added, so k=old in the second
  // [S] is replaced there and not added to the first. When both copies hold the key, the first is
  // changed because that is the one read; "second" stays hidden behind it as before.
  const Case cases[] = {
      {"a new key into the first copy", "[S]\na=1\n[T]\nx=1\n[S]\nb=2\n", "k",
       "[S]\na=1\nk=new\n[T]\nx=1\n[S]\nb=2\n"},
      {"a new key into an empty first copy", "[S]\n[S]\nb=2\n", "k", "[S]\nk=new\n[S]\nb=2\n"},
      {"the copies in other cases of letters", "[ s ]\r\n[S]\r\nb=2\r\n", "k",
       "[ s ]\r\nk=new\r\n[S]\r\nb=2\r\n"},
      {"a key only in the second copy replaced there", "[S]\na=1\n[S]\nk=old\n", "k",
       "[S]\na=1\n[S]\nk=new\n"},
      {"a key in both copies replaced in the first", "[S]\nk=first\n[S]\nk=second\n", "k",
       "[S]\nk=new\n[S]\nk=second\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TTempDir dir;
    const std::string path = dir.File("Tavlin.ini");
    WriteFile(path, c.File);
    ASSERT_TRUE(WritePrivateProfileString("S", c.Key, "new", path));
    EXPECT_EQ(ReadFile(path), c.After);
    EXPECT_EQ(GetPrivateProfileString("S", c.Key, "<default>", 64, path), "new");
  }
}

// A new section starts on a line of its own after a blank line, in the file's own line ends, also
// when its last line has no line end; a byte-order mark stays where it was and counts for nothing.
TEST(ProfileWrite, NewSectionStartsOnALineOfItsOwn) {
  struct Case {
    const char* What;
    std::string Before, After;
  };
  // After "k=v" without its end two line ends are added, one to finish the line and one for the
  // blank line; after "k=v\r" one is enough. A file that holds only the mark counts as empty and
  // gets no blank line. "; note" has no line end to copy, so LF is used.
  const std::vector<Case> cases{
      {"LF, last line without its end", "[S]\nk=v", "[S]\nk=v\n\n[T]\nn=x\n"},
      {"CR LF, last line without its end", "[S]\r\nk=v", "[S]\r\nk=v\r\n\r\n[T]\r\nn=x\r\n"},
      {"CR only, last line without its end", "[S]\rk=v", "[S]\rk=v\r\r[T]\rn=x\r"},
      {"CR only", "[S]\rk=v\r", "[S]\rk=v\r\r[T]\rn=x\r"},
      {"a comment without its end", "; note", "; note\n\n[T]\nn=x\n"},
      {"byte-order mark alone", "\xEF\xBB\xBF", "\xEF\xBB\xBF[T]\nn=x\n"},
      {"byte-order mark, CR LF", "\xEF\xBB\xBF[S]\r\nk=v", "\xEF\xBB\xBF[S]\r\nk=v\r\n\r\n[T]\r\nn=x\r\n"},
  };
  for (const auto& c : cases) {
    TTempDir dir;
    std::string path = dir.File("Tavlin.ini");
    WriteFile(path, c.Before);
    ASSERT_TRUE(WritePrivateProfileString("T", "n", "x", path)) << c.What;
    EXPECT_EQ(ReadFile(path), c.After) << c.What;
  }
}

// A file an editor saved with a byte-order mark: its first section is found, the key replaced in
// it, and the mark kept.
TEST(ProfileWrite, FirstSectionAfterAByteOrderMarkIsUpdatedNotAddedAgain) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  // If the mark were taken as part of the first line, "[S]" would not be seen as a section and a
  // second one would be added. When changing such literals, note that a hex escape takes in every
  // hex digit after it: the '[' ends \xBF here, but a letter from a to f would be swallowed.
  WriteFile(path, "\xEF\xBB\xBF[S]\r\nk=old\r\n");
  ASSERT_TRUE(WritePrivateProfileString("s", "K", "new", path));
  ASSERT_TRUE(WritePrivateProfileString("S", "more", "1", path));
  EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBF[S]\r\nk=new\r\nmore=1\r\n");
}

// In a file of mixed line ends a new key ends its line as the line before it does: a CR put before
// a following LF would join it into one CR LF and swallow the empty line.
TEST(ProfileWrite, NewKeyInAFileOfMixedLineEndsSwallowsNoLine) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  // The first line end in the file is a lone CR while [S] uses LF. A style chosen from the start
  // of the file would therefore be the wrong one for the new key.
  WriteFile(path, "; from a Mac\r[S]\nk=1\n\n[T]\n");
  ASSERT_TRUE(WritePrivateProfileString("S", "n", "2", path));
  EXPECT_EQ(ReadFile(path), "; from a Mac\r[S]\nk=1\nn=2\n\n[T]\n");
}

TEST(ProfileWrite, CrOnlyFileKeepsItsLineEnds) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  // The old value has to end at the lone CR. If only LF ended a line, everything after "k=" would
  // be its value, and replacing it would wipe out [T].
  WriteFile(path, "[S]\rk=old\r[T]\rz=1\r");
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "new", path));
  ASSERT_TRUE(WritePrivateProfileString("S", "added", "2", path));
  EXPECT_EQ(ReadFile(path), "[S]\rk=new\radded=2\r[T]\rz=1\r");
}

// Writing an empty text is not a removal: the line "k=" stays and reads back as "" rather than as
// the default. The next write then has to put its value into that empty place without adding a
// second k.
TEST(ProfileWrite, EmptyValueKeepsTheKey) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  WriteFile(path, "[S]\nk=abc\n");
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "", path));
  EXPECT_EQ(ReadFile(path), "[S]\nk=\n");
  EXPECT_EQ(GetPrivateProfileString("S", "k", "d", 10, path), "");
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "z", path));
  EXPECT_EQ(ReadFile(path), "[S]\nk=z\n");
}

TEST(ProfileWrite, ValuesReadBackExactly) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  // These values would be changed by the reader if stored bare: " lead" would lose its blank and
  // "\"quoted\"" its quotes, so the writer has to protect them. All go into the same file one
  // after another, so each one also has to replace whatever form the one before it was stored in.
  for (std::string value : {"", " lead", "trail ", "  both  ", "\"quoted\"", "\"", "\"\"", " ", "a=b",
                            ";semi", "[bracket]", "~{hz~}", "tab\there", "\x1b[7m", "\xb0\xa1\xff"}) {
    ASSERT_TRUE(WritePrivateProfileString("S", "k", value, path)) << value;
    EXPECT_EQ(GetPrivateProfileString("S", "k", "d", 256, path), value);
    EXPECT_EQ(GetPrivateProfileString("S", "after", "d", 256, path), "d");
  }
}

// The writer trims names as the reader does, so the padded and the bare names reach the same line.
// The blanks are not kept in the file.
TEST(ProfileWrite, NamesWithBlanksAtTheirEndsReadBackAsWritten) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  ASSERT_TRUE(WritePrivateProfileString(" S ", "\tk ", "v", path));
  EXPECT_EQ(ReadFile(path), "[S]\nk=v\n");
  EXPECT_EQ(GetPrivateProfileString(" S ", "\tk ", "d", 10, path), "v");
  EXPECT_EQ(GetPrivateProfileString("S", "k", "d", 10, path), "v");
}

TEST(ProfileWrite, RefusesWhatCannotBeStoredAndLeavesFileAlone) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  const std::string before = "[S]\nk=v\n";
  WriteFile(path, before);
  // Each refused text would read back as something else. CR and LF both end a line, so the rest of
  // the value would become a line of its own; the key "a=b" would read as a key "a" with the value
  // "b=v"; ";k" would be a comment; and the bracket in "S]x" would close the section name early.
  // The one comparison at the end covers all seven refusals.
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "two\nlines", path));
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "cr\ronly", path));
  EXPECT_FALSE(WritePrivateProfileString("S", "a=b", "v", path));
  EXPECT_FALSE(WritePrivateProfileString("S", "", "v", path));
  EXPECT_FALSE(WritePrivateProfileString("S", ";k", "v", path));
  EXPECT_FALSE(WritePrivateProfileString("S]x", "k", "v", path));
  EXPECT_FALSE(WritePrivateProfileString("S\n[T", "k", "v", path));
  EXPECT_EQ(ReadFile(path), before);
}

// The first path goes through a plain file as if it were a folder, the second through a folder
// that does not exist. Both have to report failure, and the plain file keeps its text.
TEST(ProfileWrite, FailsWithoutTouchingAnythingWhenFolderIsUnusable) {
  TTempDir dir;
  std::string notAFolder = dir.File("plain");
  WriteFile(notAFolder, "x");
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", notAFolder + "/Tavlin.ini"));
  EXPECT_FALSE(WritePrivateProfileString("S", "k", "v", dir.File("missing/Tavlin.ini")));
  EXPECT_EQ(ReadFile(notAFolder), "x");
}

TEST(ProfileWrite, ReplacesAtomicallyLeavingNoTemporaryAndKeepingMode) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  WriteFile(path, "[S]\nk=1\n");
  // The mode is set by chmod because the umask may take bits away when a file is created. A
  // replacement that did not copy the old file's mode would be likely to differ from 0640.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "2", path));
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // The old file still exists while its replacement is being made, so the two cannot share an
  // inode number, and an equal number means a rewrite in place.
  EXPECT_NE(before.st_ino, after.st_ino) << "the file must be replaced, not rewritten in place";
  // The mask drops the file type bits from st_mode and leaves the permission bits, with setuid,
  // setgid and sticky.
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
  EXPECT_EQ(entries, 1);
}

// Binary garbage with a real section after it: the garbage is neither trusted nor damaged.
TEST(ProfileBadFiles, BinaryGarbageSurvivesAndDoesNotConfuse) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(1843);
  std::string garbage(256 * 1024, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  // No stray line may look like our section.
  for (std::size_t i = 0; i < garbage.size(); ++i)
    if (garbage[i] == '[') garbage[i] = '(';
  // The line end in front of [S] closes whatever line the garbage stopped in; without it the
  // section would not start a line and could not be found.
  WriteFile(path, garbage + "\n[S]\nk=found\n");
  EXPECT_EQ(GetPrivateProfileString("S", "k", "d", 64, path), "found");
  EXPECT_EQ(GetPrivateProfileString("S", "absent", "d", 64, path), "d");
  ASSERT_TRUE(WritePrivateProfileString("S", "k", "new", path));
  EXPECT_EQ(ReadFile(path), garbage + "\n[S]\nk=new\n");
}

TEST(ProfileBadFiles, GarbageOnlyFile) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  // Unlike the test before, '[' is left in, so the bytes may happen to form section or key lines.
  // That is why the lookups below are only required to return, with their results thrown away.
  std::mt19937 random(7);
  std::string garbage(64 * 1024, '\0');
  for (char& c : garbage) c = static_cast<char>(random());
  WriteFile(path, garbage);
  // Whatever the garbage holds, reading returns and writing keeps it as the file's start.
  (void)GetPrivateProfileString("Terminal Setting", "Baud", "d", 64, path);
  (void)GetPrivateProfileInt("Terminal Setting", "Baud", 24, path);
  // A section name this long will not turn up in the random bytes, so it is added as a new one at
  // the end. The prefix comparison then shows that nothing before it moved.
  ASSERT_TRUE(WritePrivateProfileString("Zz Unique Section", "k", "v", path));
  std::string after = ReadFile(path);
  EXPECT_EQ(after.substr(0, garbage.size()), garbage);
  EXPECT_EQ(GetPrivateProfileString("Zz Unique Section", "k", "d", 64, path), "v");
}

TEST(ProfileBadFiles, VeryLongLines) {
  TTempDir dir;
  std::string path = dir.File("Tavlin.ini");
  std::string longValue(600'000, 'x');
  // The file comes to 1000012 bytes, just under the 1 MiB that is taken; much longer lines would
  // make it refused, and both lookups would give their defaults. The line of 400000 equals signs
  // has no key name and must not keep z from being found after it.
  WriteFile(path, "[S]\nk=" + longValue + "\n" + std::string(400'000, '=') + "\nz=1\n");
  EXPECT_EQ(GetPrivateProfileString("S", "k", "", 51, path), std::string(50, 'x'));
  EXPECT_EQ(GetPrivateProfileInt("S", "z", 0, path), 1u);
}

}  // namespace
}  // namespace tavlin

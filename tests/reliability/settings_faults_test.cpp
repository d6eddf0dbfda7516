// The real terminal with a settings file it cannot use as it is, and with one it must not write.
//
// BrokenSettings: binary garbage, 50 MiB, something that is not a file (a folder or a FIFO in its
// place, which root cannot be kept from reading otherwise), and what editors leave (a byte-order mark,
// CR-only line ends, a quoted empty value). It starts (with the defaults where it must), runs, and ends
// with code 0. What it sends at start, before a typed key, tells from outside which settings it took.
//
// SaveAtExit: a read-only file, another user's file in a world-writable folder, a file the save
// would take past the size that is read, a link someone else planted, the user's own link, a folder
// that turns read-only, a full disk. The save at exit writes
// what the user means, in place when the folder has no room for a temporary file, and nothing else;
// standard error says what was not saved and why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "platform/profile.h"
#include "settings/term_settings.h"
#include "tests/support/desktop.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"
#include "tests/support/pty.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/tavlin_run.h"
#include "tests/support/users.h"

namespace tavlin::testing {
namespace {

TTermSettings Loaded(const fs::path& ini) {
  TTermSettings s;
  LoadSettings(s, ini.string());
  return s;
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string FiftyMebibytes() {
  std::string big;
  big.reserve((50u << 20) + 100);
  for (int i = 0; big.size() < (50u << 20); ++i)
    big += "junk line " + std::to_string(i) + " = of no section\n";
  return big + "[Terminal Setting]\nModem Initial Sequence=ATQ0\n";
}

struct TSettingsCase {
  std::string Name;
  std::function<void(const fs::path& ini)> Make;
  std::string SentAtStart;                         // what the port gets before the typed key
  std::string ErrorSays;                           // part of standard error ("" for nothing said)
  std::function<void(const fs::path& ini)> After;  // checks once the program has ended
};

// Test names and failure messages show the case's name.
void PrintTo(const TSettingsCase& c, std::ostream* os) { *os << c.Name; }

const std::vector<TSettingsCase>& Cases() {
  static const std::vector<TSettingsCase> cases = {
      {"BinaryGarbage", [](const fs::path& ini) { WriteFile(ini, RandomBytes(64 * 1024, 1843)); }, "ATZ\r",
       "",
       [](const fs::path& ini) {
         const std::string now = ReadFile(ini);
         EXPECT_EQ(now.substr(0, 64 * 1024), RandomBytes(64 * 1024, 1843)) << "the other bytes stay";
         const TTermSettings s = Loaded(ini);
         EXPECT_EQ(s.ModemInit, "ATZ");
         EXPECT_EQ(s.PhoneNumber, TTermSettings{}.PhoneNumber);
       }},
      // A real setting at its end, which is not taken: the file is no settings file.
      {"FiftyMebibytes", [](const fs::path& ini) { WriteFile(ini, FiftyMebibytes()); }, "ATZ\r",
       "larger than 1 MiB",
       [](const fs::path& ini) { EXPECT_TRUE(ReadFile(ini) == FiftyMebibytes()) << "the file was changed"; }},
      {"FolderInItsPlace", [](const fs::path& ini) { fs::create_directory(ini); }, "ATZ\r",
       "not a regular file", [](const fs::path& ini) { EXPECT_TRUE(fs::is_directory(ini)); }},
      {"FifoInItsPlace", [](const fs::path& ini) { ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0); }, "ATZ\r",
       "not a regular file", [](const fs::path& ini) { EXPECT_TRUE(fs::is_fifo(ini)); }},
      {"ByteOrderMark",
       [](const fs::path& ini) {
         WriteFile(ini, "\xEF\xBB\xBF[Terminal Setting]\r\nModem Initial Sequence=ATQ0\r\n");
       },
       "ATQ0\r", "",
       [](const fs::path& ini) {
         const std::string now = ReadFile(ini);
         EXPECT_EQ(now.rfind("\xEF\xBB\xBF[Terminal Setting]\r\n", 0), 0u) << now;
         EXPECT_EQ(Count(now, "[Terminal Setting]"), 1u) << now;
         EXPECT_EQ(Loaded(ini).ModemInit, "ATQ0");
       }},
      {"CrOnlyLineEnds",
       [](const fs::path& ini) {
         WriteFile(ini, "[Terminal Setting]\rModem Initial Sequence=ATQ0\r[Dialing]\rPhoneNumber=42\r");
       },
       "ATQ0\r", "",
       [](const fs::path& ini) {
         const std::string now = ReadFile(ini);
         EXPECT_EQ(now.find('\n'), std::string::npos) << "the file keeps its own line ends";
         EXPECT_EQ(Count(now, "[Dialing]"), 1u) << now;
         EXPECT_EQ(Loaded(ini).PhoneNumber, "42");
       }},
      // "" is the empty text: the modem is sent nothing at all, not two quotes and CR.
      {"QuotedEmptyModemInitialSequence",
       [](const fs::path& ini) { WriteFile(ini, "[Terminal Setting]\nModem Initial Sequence=\"\"\n"); }, "",
       "", [](const fs::path& ini) { EXPECT_EQ(Loaded(ini).ModemInit, ""); }},
  };
  return cases;
}

class BrokenSettings : public ::testing::TestWithParam<TSettingsCase> {};

TEST_P(BrokenSettings, StartsRunsAndQuitsWithCodeZero) {
  TDesktop x;
  if (!x.Start()) GTEST_SKIP() << "no Xvfb: " << x.Error();
  TTempDir tmp("settings-faults");
  const fs::path work = tmp.Sub("work");
  const fs::path ini = work / IniFileName;
  GetParam().Make(ini);
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  TTavlinRun run(x, work, pty.SlavePath());
  ASSERT_TRUE(run.WaitMainWindow(milliseconds(30000))) << run.Errors();
  x.Key("x");
  EXPECT_TRUE(pty.WaitFor("x", milliseconds(30000))) << pty.Received() << run.Errors();
  EXPECT_EQ(pty.Received(), GetParam().SentAtStart + "x") << run.Errors();
  EXPECT_EQ(run.Quit(milliseconds(60000)), 0) << run.Errors();
  if (GetParam().ErrorSays.empty()) {
    EXPECT_EQ(run.Errors().find("tavlin:"), std::string::npos) << run.Errors();
  } else {
    EXPECT_NE(run.Errors().find(ini.string() + ": "), std::string::npos) << run.Errors();
    EXPECT_NE(run.Errors().find(GetParam().ErrorSays), std::string::npos) << run.Errors();
  }
  GetParam().After(ini);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenSettings, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.Name; });

// --- the save at exit ---

const std::string OldFile = "[Terminal Setting]\nModem Initial Sequence=ATI\n\n[Dialing]\nPhoneNumber=1234\n";

struct TSaveRun {
  fs::path Work;
  fs::path Ini;    // the path the terminal saves to, work/Tavlin.ini
  fs::path Saved;  // where the keys must land; empty: nothing is written anywhere
  std::optional<uid_t> User;
  fs::path Program = BinDir() / "tavlin";
  std::function<std::string()> WhileRunning;  // done once the window is up; why the test skips, if it must
  std::string ErrorSays;                      // with the path, on standard error
  bool SameFile = false;                      // the saved file is the old one rewritten, not a new one
};

struct TSaveCase {
  std::string Name;
  bool NeedsRoot;
  std::function<void(const TTempDir& tmp, TSaveRun& run)> Make;
};

void PrintTo(const TSaveCase& c, std::ostream* os) { *os << c.Name; }

// The terminal as nobody: a copy of the program where nobody may run it, and a folder of nobody's.
void AsNobody(const TTempDir& tmp, TSaveRun& run) {
  run.User = NobodyUid();
  run.Program = tmp.Sub("bin") / "tavlin";
  fs::copy_file(BinDir() / "tavlin", run.Program);
  fs::permissions(tmp.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
}

const std::vector<TSaveCase>& SaveCases() {
  static const std::vector<TSaveCase> cases = {
      {"ReadOnlyFile", false,  // root included: a file without write bits is read-only
       [](const TTempDir&, TSaveRun& r) {
         WriteFile(r.Ini, OldFile);
         ASSERT_EQ(::chmod(r.Ini.c_str(), 0444), 0);
         r.ErrorSays = "read-only";
       }},
      {"RootsFileInAWorldWritableFolder", true,
       [](const TTempDir& tmp, TSaveRun& r) {
         AsNobody(tmp, r);
         ASSERT_EQ(::chmod(r.Work.c_str(), 0777), 0);
         WriteFile(r.Ini, OldFile);
         ASSERT_EQ(::chmod(r.Ini.c_str(), 0644), 0);
         r.ErrorSays = "read-only";
       }},
      {"LinkPlantedByAnotherUser", true,  // pointing at a file only root should write
       [](const TTempDir& tmp, TSaveRun& r) {
         const fs::path passwd = tmp.Sub("etc") / "passwd";
         WriteFile(passwd, OldFile);
         fs::create_symlink(passwd, r.Ini);
         ASSERT_EQ(::lchown(r.Ini.c_str(), NobodyUid(), NobodyUid()), 0);
         r.ErrorSays = "another user";
       }},
      // Just under the 1 MiB that is read at start: the keys the save adds would take it past that,
      // and the next start would lose every setting. The save is refused; the file stays as it was.
      {"FileJustUnderTheSizeThatIsRead", false,
       [](const TTempDir&, TSaveRun& r) {
         const std::string comment = "; " + std::string(MaxProfileBytes - OldFile.size() - 30, '-') + "\n";
         WriteFile(r.Ini, OldFile + comment);
         r.ErrorSays = "past the 1 MiB";
       }},
      {"OwnLinkToOwnFile", false,  // a dotfile kept elsewhere
       [](const TTempDir& tmp, TSaveRun& r) {
         r.Saved = tmp.Sub("dotfiles") / "tavlin.ini";
         WriteFile(r.Saved, OldFile);
         fs::create_symlink(r.Saved, r.Ini);
       }},
      // The folder turns read-only while the terminal runs: the keys are saved in place. Permissions
      // do not stop root, so as root the folder is made immutable (chattr +i), which does.
      {"FolderTurnsReadOnly", false,
       [](const TTempDir&, TSaveRun& r) {
         WriteFile(r.Ini, OldFile);
         r.Saved = r.Ini;
         r.SameFile = true;
         r.WhileRunning = [work = r.Work]() -> std::string {
           if (::geteuid() == 0) {
             const TRunResult made = RunProgram({"chattr", "+i", work.string()});
             if (made.Code != 0) return "this file system has no immutable flag: " + made.Err;
           } else {
             fs::permissions(work, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
           }
           EXPECT_FALSE(WriteFile(work / "probe", "x")) << "the folder is not read-only";
           return "";
         };
       }},
  };
  return cases;
}

class SaveAtExit : public ::testing::TestWithParam<TSaveCase> {};

TEST_P(SaveAtExit, WritesWhatTheUserMeansAndNothingElse) {
  if (GetParam().NeedsRoot && ::geteuid() != 0) GTEST_SKIP() << "takes root to set up";
  TDesktop x;
  if (!x.Start()) GTEST_SKIP() << "no Xvfb: " << x.Error();
  TTempDir tmp("settings-save");
  TSaveRun r;
  r.Work = tmp.Sub("work");
  r.Ini = r.Work / IniFileName;
  ASSERT_NO_FATAL_FAILURE(GetParam().Make(tmp, r));
  const auto inode = [](const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const ino_t before = r.Saved.empty() ? 0 : inode(r.Saved);
  const std::string oldTarget = ReadFile(r.Ini);
  const bool wasLink = fs::is_symlink(r.Ini);
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  if (r.User) {
    ASSERT_EQ(::chmod(pty.SlavePath().c_str(), 0666), 0);
  }
  TTavlinRun run(x, r.Work, pty.SlavePath(), {.Program = r.Program, .User = r.User});
  ASSERT_TRUE(pty.WaitFor("ATI\r", milliseconds(30000))) << run.Errors();
  ASSERT_TRUE(run.WaitMainWindow());
  if (r.WhileRunning) {
    const std::string skip = r.WhileRunning();
    if (!skip.empty()) GTEST_SKIP() << skip;
  }
  EXPECT_EQ(run.Quit(), 0) << run.Errors();
  EXPECT_EQ(fs::is_symlink(r.Ini), wasLink);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(r.Work)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{IniFileName}) << "a temporary file was left";
  if (r.Saved.empty()) {
    EXPECT_EQ(ReadFile(r.Ini), oldTarget) << "a file the user did not mean was written";
    EXPECT_NE(run.Errors().find(r.Ini.string() + ": the settings are not saved"), std::string::npos)
        << run.Errors();
    EXPECT_NE(run.Errors().find(r.ErrorSays), std::string::npos) << run.Errors();
  } else {
    const std::string now = ReadFile(r.Saved);
    EXPECT_NE(now.find("Comm Port=1\n"), std::string::npos) << now;
    EXPECT_NE(now.find("PhoneNumber=1234\n"), std::string::npos) << now;
    if (r.SameFile) {
      EXPECT_EQ(inode(r.Saved), before) << "not rewritten in place";
    }
    EXPECT_EQ(run.Errors().find("tavlin:"), std::string::npos) << run.Errors();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SaveAtExit, ::testing::ValuesIn(SaveCases()),
                         [](const auto& info) { return info.param.Name; });

// A full disk holding the settings file: it is saved in place, where a temporary file finds no room.
TEST(FullDisk, SettingsAreSavedInPlace) {
  TDesktop x;
  if (!x.Start()) GTEST_SKIP() << "no Xvfb: " << x.Error();
  TTempDir tmp("settings-full");
  TSmallTmpfs disk(65536);
  if (!disk.Ok()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const fs::path work = disk.Path();
  const fs::path ini = work / IniFileName;
  // The file as a save writes it, with room for the number to change within its size.
  WriteFile(ini,
            "[Terminal Setting]\nComm Port=1\nBaud=24\nParity=n\nStop Bits=1\nData Bits=8\n"
            "Modem Initial Sequence=ATI\n\n[Dialing]\nDialStart=ATDT\nPhoneNumber=1234\n");
  disk.Fill();
  {
    const int probe = ::open((work / "probe").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string bytes(8192, 'x');
    EXPECT_LT(::write(probe, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()))
        << "the disk is not full";
    ::close(probe);
    fs::remove(work / "probe");
  }
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  TTavlinRun run(x, work, pty.SlavePath(), {.Stderr = tmp / "tavlin.stderr"});
  ASSERT_TRUE(pty.WaitFor("ATI\r", milliseconds(30000))) << run.Errors();
  ASSERT_TRUE(run.WaitMainWindow());
  // Configure: 9600 baud in place of 2400, a change the save must not lose.
  x.Key("alt+c");
  x.Key("c");
  ASSERT_TRUE(x.WaitWindow("Configuration", milliseconds(20000)));
  x.Key("Down");
  x.Key("Return");
  ASSERT_TRUE(x.WaitWindowGone("Configuration", milliseconds(20000)));
  EXPECT_EQ(run.Quit(), 0) << run.Errors();
  EXPECT_NE(ReadFile(ini).find("Baud=96\n"), std::string::npos) << ReadFile(ini) << run.Errors();
  EXPECT_EQ(run.Errors().find("tavlin:"), std::string::npos) << run.Errors();
}

}  // namespace
}  // namespace tavlin::testing

// The real terminal with a settings file it cannot use as it is: binary garbage, 10 MB long,
// something that is not a file (a folder or a FIFO in its place, which root cannot be kept from
// reading otherwise), and a working folder that turns read-only before the save at exit. It starts
// (with the defaults where it must), runs, and ends with code 0. The modem initial sequence it sends
// at start tells from outside which settings it took.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>

#include "settings/term_settings.h"
#include "tests/reliability/harness.h"

namespace tavlin::reliability {
namespace {

struct TSettingsCase {
  std::string Name;
  std::function<void(const fs::path& ini)> Make;
  std::string ModemInitSent;                      // what the port gets first
  std::function<void(const fs::path& ini)> After;  // checks once the program has ended
};

// Test names and failure messages show the case's name.
void PrintTo(const TSettingsCase& c, std::ostream* os) { *os << c.Name; }

TTermSettings Loaded(const fs::path& ini) {
  TTermSettings s;
  LoadSettings(s, ini.string());
  return s;
}

const std::vector<TSettingsCase>& Cases() {
  static const std::vector<TSettingsCase> cases = {
      {"BinaryGarbage", [](const fs::path& ini) { WriteFile(ini, RandomBytes(64 * 1024, 1843)); }, "ATZ\r",
       [](const fs::path& ini) {
         const std::string now = ReadFile(ini);
         EXPECT_EQ(now.substr(0, 64 * 1024), RandomBytes(64 * 1024, 1843)) << "the other bytes stay";
         const TTermSettings s = Loaded(ini);
         EXPECT_EQ(s.ModemInit, "ATZ");
         EXPECT_EQ(s.PhoneNumber, TTermSettings{}.PhoneNumber);
       }},
      {"TenMegabytes",
       [](const fs::path& ini) {
         std::string big;
         big.reserve(10'500'000);
         for (int i = 0; big.size() < 10'000'000; ++i) big += "junk line " + std::to_string(i) + " = of no section\n";
         big += "[Terminal Setting]\nModem Initial Sequence=ATQ0\n";
         WriteFile(ini, big);
       },
       "ATQ0\r",
       [](const fs::path& ini) {
         EXPECT_GT(fs::file_size(ini), 10'000'000u);
         EXPECT_EQ(Loaded(ini).ModemInit, "ATQ0");
       }},
      {"FolderInItsPlace", [](const fs::path& ini) { fs::create_directory(ini); }, "ATZ\r",
       [](const fs::path& ini) { EXPECT_TRUE(fs::is_directory(ini)); }},
      {"FifoInItsPlace", [](const fs::path& ini) { ASSERT_EQ(::mkfifo(ini.c_str(), 0644), 0); }, "ATZ\r",
       [](const fs::path& ini) { EXPECT_TRUE(fs::is_fifo(ini)); }},
  };
  return cases;
}

class BrokenSettings : public ::testing::TestWithParam<TSettingsCase> {};

TEST_P(BrokenSettings, StartsRunsAndQuitsWithCodeZero) {
  TXServer x;
  if (!x.Ok()) GTEST_SKIP() << "no Xvfb";
  TTempDir tmp("settings-faults");
  const fs::path work = tmp.Sub("work");
  const fs::path ini = work / IniFileName;
  GetParam().Make(ini);
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  TTavlinRun run(x, work, pty.SlavePath());
  EXPECT_TRUE(pty.WaitFor(GetParam().ModemInitSent, milliseconds(30000))) << pty.Received() << run.Errors();
  ASSERT_TRUE(run.WaitMainWindow(milliseconds(30000))) << run.Errors();
  ASSERT_TRUE(pty.WriteAll("running\r\n"));
  EXPECT_EQ(run.Quit(milliseconds(60000)), 0) << run.Errors();
  GetParam().After(ini);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenSettings, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.Name; });

// The folder turns read-only while the terminal runs: the save at exit fails, unseen, and leaves
// the old file whole and no debris. Permissions do not stop root, so as root the folder is made
// immutable (chattr +i), which does.
TEST(ReadOnlyFolder, SaveAtExitFailsQuietlyAndKeepsTheOldFile) {
  TXServer x;
  if (!x.Ok()) GTEST_SKIP() << "no Xvfb";
  TTempDir tmp("settings-readonly");
  const fs::path work = tmp.Sub("work");
  const fs::path ini = work / IniFileName;
  const std::string old = "[Terminal Setting]\nModem Initial Sequence=ATI\n\n[Dialing]\nPhoneNumber=1234\n";
  WriteFile(ini, old);
  TPty pty;
  ASSERT_TRUE(pty.Ok());
  TTavlinRun run(x, work, pty.SlavePath());
  ASSERT_TRUE(pty.WaitFor("ATI\r", milliseconds(20000))) << run.Errors();
  ASSERT_TRUE(run.WaitMainWindow());
  if (::geteuid() == 0) {
    const TRunResult made = RunProgram({"chattr", "+i", work.string()});
    if (made.Code != 0) GTEST_SKIP() << "this file system has no immutable flag: " << made.Err;
  } else {
    fs::permissions(work, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  // The folder really is read-only now, for us too.
  EXPECT_FALSE(WriteFile(work / "probe", "x"));
  EXPECT_EQ(run.Quit(), 0) << run.Errors();
  EXPECT_EQ(ReadFile(ini), old);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(work)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{IniFileName});
}

}  // namespace
}  // namespace tavlin::reliability

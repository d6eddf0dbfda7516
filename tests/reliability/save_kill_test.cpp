// The settings file under a save that is killed at any moment: what is left is the whole old file
// or the whole new one. The saver is reliability-save-loop, which runs the program's own
// SaveSettings for ever; the terminal itself saves only once, behind its close query, too slowly to
// be killed a few hundred times in a test.
#include <gtest/gtest.h>
#include <signal.h>

#include <random>
#include <thread>

#include "platform/profile.h"
#include "settings/term_settings.h"
#include "tests/reliability/save_records.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"

namespace tavlin::testing {
namespace {

// The bytes a save of `record` leaves over a file holding `before` ("" for no file).
std::string SavedFile(const TTempDir& tmp, const std::string& before, const TTermSettings& record) {
  const fs::path path = tmp.Sub("reference") / IniFileName;
  fs::remove(path);
  if (!before.empty()) WriteFile(path, before);
  SaveSettings(record, path.string());
  return ReadFile(path);
}

TEST(KilledWhileSaving, SettingsFileIsAlwaysTheOldOneOrTheNewOne) {
  TTempDir tmp("save-kill");
  const std::string fileA = SavedFile(tmp, "", SavedA());
  const std::string fileB = SavedFile(tmp, fileA, SavedB());
  ASSERT_NE(fileA, fileB);
  ASSERT_EQ(SavedFile(tmp, fileB, SavedA()), fileA) << "saves in turn go back and forth between two files";

  const fs::path work = tmp.Sub("work");
  const fs::path ini = work / IniFileName;
  ASSERT_TRUE(WriteFile(ini, fileA));
  const fs::path saver = BinDir() / "reliability-save-loop";
  ASSERT_TRUE(fs::exists(saver)) << saver;

  // How long the saver takes to start and finish its first save (much longer under the sanitizers);
  // the kills then fall anywhere from its start to 20 ms of saving after it.
  const auto t0 = TClock::now();
  {
    TChild child({saver.string()}, {.Cwd = work});
    while (ReadFile(ini) != fileB && TClock::now() - t0 < milliseconds(20000)) std::this_thread::yield();
  }
  ASSERT_EQ(ReadFile(ini), fileB);
  const auto startUs = std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - t0).count();
  std::mt19937 random(1843);
  std::uniform_int_distribution<int> delayUs(0, static_cast<int>(startUs) + 20000);
  int sawA = 0, sawB = 0;
  constexpr int Kills = 300;
  for (int i = 0; i < Kills; ++i) {
    TChild child({saver.string()}, {.Cwd = work});
    const int delay = delayUs(random);
    std::this_thread::sleep_for(std::chrono::microseconds(delay));
    child.Kill();
    const std::string now = ReadFile(ini);
    if (now == fileA) {
      ++sawA;
    } else if (now == fileB) {
      ++sawB;
    } else {
      FAIL() << "kill " << i << " after " << delay << " us left " << now.size() << " bytes:\n" << now;
    }
  }
  // Both outcomes seen: the kills did land in the middle of saving, not only before or after it.
  EXPECT_GT(sawA, 0);
  EXPECT_GT(sawB, 0);
  std::printf("[ figures  ] %d kills: old/new file %d/%d (first save %lld us after start)\n", Kills, sawA,
              sawB, static_cast<long long>(startUs));
}

TEST(KilledWhileSaving, OneWriteOfSeveralKeysStoresWhatItCanAndSaysSo) {
  TTempDir tmp("save-batch");
  const std::string file = (tmp / IniFileName).string();
  EXPECT_FALSE(
      WritePrivateProfileStrings({{"A", "One", "1"}, {"A", "Two", "line\nend"}, {"B", "Three", "3"}}, file));
  EXPECT_EQ(ReadFile(file), "[A]\nOne=1\n\n[B]\nThree=3\n");
  // Nothing storable: the file is not touched.
  EXPECT_FALSE(WritePrivateProfileStrings({{"A", "=", "x"}}, file));
  EXPECT_EQ(ReadFile(file), "[A]\nOne=1\n\n[B]\nThree=3\n");
}

}  // namespace
}  // namespace tavlin::testing

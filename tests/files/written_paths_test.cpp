// The paths of the files written for the user, through every writer: the capture (--capture and
// Capture to File), the screen save and the history's save (both replace a whole file), the
// settings save and --settings-dir. In a shared folder (world-writable and sticky) another user has
// planted `logs`, a link to a folder of the user's: no writer follows it, wherever it lies on the
// way, and each tells why; the user's own links on the way are followed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/append_file.h"
#include "platform/posix/file_calls.h"
#include "platform/posix/settings_folder.h"
#include "platform/profile.h"
#include "platform/user_files.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"
#include "tests/support/users.h"

namespace tavlin::testing {
namespace {

const std::string Secret = "secret\n";

struct TWriter {
  const char* Name;
  // Writes the file at path (the settings folder: enters the folder path lies in).
  std::function<bool(const std::string& path, std::string& why)> Write;
};

void PrintTo(const TWriter& w, std::ostream* os) { *os << w.Name; }

const std::vector<TWriter>& Writers() {
  static const std::vector<TWriter> writers = {
      {"Capture",
       [](const std::string& path, std::string& why) {
         auto file = OpenAppendFile(path, why);
         return file && file->Append("captured\n", why);
       }},
      {"ScreenOrHistorySave",
       [](const std::string& path, std::string& why) { return ReplaceUserFile(path, "saved\n", why); }},
      {"SettingsSave",
       [](const std::string& path, std::string& why) {
         return WritePrivateProfileStrings({{"S", "k", "v"}}, path, &why);
       }},
      {"SettingsFolder",
       [](const std::string& path, std::string& why) {
         const fs::path before = fs::current_path();
         const bool entered = EnterSettingsFolder(fs::path(path).parent_path().string(), why);
         // Entered: a file made there now shows where the folder was.
         const bool made = entered && WriteFile("passwd", Secret + "entered\n");
         fs::current_path(before);
         return made;
       }},
  };
  return writers;
}

class WrittenPaths : public ::testing::TestWithParam<TWriter> {
 protected:
  void SetUp() override {
    // The second user walks to the shared folder and writes in it.
    fs::permissions(Dir.Path(), fs::perms(0711));
    fs::permissions(Dir.Sub("shared"), fs::perms(01777));
    Dir.Sub("mine");
    ASSERT_TRUE(WriteFile(Dir / "mine/passwd", Secret));
  }
  // Everything in the folder the links lead to.
  std::map<std::string, std::string> Mine() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(Dir / "mine"))
      files[e.path().filename()] = ReadFile(e.path());
    return files;
  }
  void ExpectRefused(const std::string& path, const std::string& link) {
    const auto before = Mine();
    std::string why;
    EXPECT_FALSE(GetParam().Write(path, why)) << path;
    EXPECT_NE(why.find("belongs to another user"), std::string::npos) << why;
    EXPECT_NE(why.find(link), std::string::npos) << "the link is named: " << why;
    EXPECT_EQ(Mine(), before) << "written through the planted link";
  }
  void ExpectWritten(const std::string& path) {
    std::string why;
    EXPECT_TRUE(GetParam().Write(path, why)) << path << ": " << why;
    EXPECT_NE(ReadFile(Dir / "mine/passwd"), Secret) << path;
  }
  TTempDir Dir{"written-paths"};
};

TEST_P(WrittenPaths, APlantedFolderLinkIsNotFollowedAnywhereOnTheWay) {
  const std::string planted = (Dir / "shared/logs").string();
  const std::string noSecondUser = MakeLinkAsSecondUser((Dir / "mine").string(), planted);
  if (!noSecondUser.empty()) GTEST_SKIP() << "no link of another user: " << noSecondUser;
  // Straight through the planted link; through the user's own link that leads to it; through the
  // user's own link whose text goes through it.
  fs::create_directory_symlink(Dir / "shared", Dir / "to-shared");
  fs::create_directory_symlink("shared/logs/.", Dir / "via-text");
  for (const std::string& path : {planted + "/passwd", (Dir / "to-shared/logs/passwd").string(),
                                  (Dir / "via-text/passwd").string(), planted + "/new-file"}) {
    SCOPED_TRACE(path);
    ExpectRefused(path, "shared/logs");
  }
}

TEST_P(WrittenPaths, TheUsersOwnLinksOnTheWayAreFollowed) {
  fs::create_directory_symlink(Dir / "mine", Dir / "shared/own");
  fs::create_directory_symlink("../mine", Dir / "shared/relative");
  for (const std::string& path :
       {(Dir / "shared/own/passwd").string(), (Dir / "shared/relative/passwd").string(),
        (Dir / "shared/own/../shared/own/passwd").string()}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(WriteFile(Dir / "mine/passwd", Secret));
    ExpectWritten(path);
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, WrittenPaths, ::testing::ValuesIn(Writers()),
                         [](const auto& info) { return std::string(info.param.Name); });

// The folder is swapped for a link between the walk and the write (as the first file call of the
// write runs): the file still goes into the folder that was walked, never behind the new link.
class TSwapFolderOnFirstOpen : public TFileCalls {
 public:
  TSwapFolderOnFirstOpen(fs::path folder, fs::path linkTo)
      : Folder(std::move(folder)), LinkTo(std::move(linkTo)) {}
  int OpenAt(int folder, const char* name, int flags, mode_t mode) override {
    if (!Swapped) {
      Swapped = true;
      fs::rename(Folder, Folder.string() + "-walked");
      fs::create_directory_symlink(LinkTo, Folder);
    }
    return TFileCalls::OpenAt(folder, name, flags, mode);
  }
  bool Swapped = false;

 private:
  fs::path Folder, LinkTo;
};

TEST(WrittenPathsInARace, AFolderSwappedForALinkAfterTheWalkChangesNothing) {
  const std::vector<TWriter> writers = {Writers()[1], Writers()[2]};  // the ones with a temporary file
  for (const TWriter& writer : writers) {
    SCOPED_TRACE(writer.Name);
    TTempDir dir{"written-paths"};
    dir.Sub("logs");
    dir.Sub("mine");
    ASSERT_TRUE(WriteFile(dir / "mine/passwd", Secret));
    ASSERT_TRUE(WriteFile(dir / "logs/passwd", "old log\n"));
    TSwapFolderOnFirstOpen swap(dir / "logs", dir / "mine");
    std::string why;
    {
      TFileCallsOverride calls(swap);
      EXPECT_TRUE(writer.Write((dir / "logs/passwd").string(), why)) << why;
    }
    ASSERT_TRUE(swap.Swapped);
    EXPECT_EQ(ReadFile(dir / "mine/passwd"), Secret) << "written behind the link put in the folder's place";
    EXPECT_NE(ReadFile(dir / "logs-walked/passwd"), "old log\n") << "not written into the folder walked";
  }
}

// The program itself: --capture and --settings-dir through the planted link are refused before it
// starts, with the reason on standard error.
TEST(WrittenPathsOfTheProgram, CaptureAndSettingsDirThroughAPlantedLinkAreRefused) {
  TTempDir dir{"written-paths"};
  fs::permissions(dir.Path(), fs::perms(0711));
  fs::permissions(dir.Sub("shared"), fs::perms(01777));
  dir.Sub("mine");
  ASSERT_TRUE(WriteFile(dir / "mine/passwd", Secret));
  const std::string planted = (dir / "shared/logs").string();
  const std::string noSecondUser = MakeLinkAsSecondUser((dir / "mine").string(), planted);
  if (!noSecondUser.empty()) GTEST_SKIP() << "no link of another user: " << noSecondUser;
  const std::string tavlin = (BinDir() / "tavlin").string();
  if (!fs::exists(tavlin)) GTEST_SKIP() << "tavlin is not built (a build without the window)";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{tavlin, "--capture", planted + "/passwd"},
        std::vector<std::string>{tavlin, "--settings-dir", planted}}) {
    SCOPED_TRACE(args[1]);
    const TRunResult r = RunProgram(args, {.Cwd = dir.Path(), .Env = {"QT_QPA_PLATFORM=offscreen"}});
    EXPECT_EQ(r.Code, 1) << r.Err;
    EXPECT_NE(r.Err.find("shared/logs is a symbolic link that belongs to another user"), std::string::npos)
        << r.Err;
  }
  EXPECT_EQ(ReadFile(dir / "mine/passwd"), Secret);
  EXPECT_FALSE(fs::exists(dir / "mine/Tavlin.ini"));
}

}  // namespace
}  // namespace tavlin::testing

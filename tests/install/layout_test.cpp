// Where the programs find their data, and the settings folder of --settings-dir: the pieces,
// on folders made for each case.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "platform/install_layout.h"
#include "platform/posix/settings_folder.h"
#include "tests/support/files.h"

namespace tavlin::testing {
namespace {

namespace fs = std::filesystem;

// Folders and files by their paths inside a temporary folder of the test's own.
class TScratch {
 public:
  // Makes missing parents as well, and a folder that is already there is no error.
  fs::path Dir(const std::string& relative) const {
    fs::create_directories(Root / relative);
    return Root / relative;
  }
  fs::path File(const std::string& relative) const {
    fs::create_directories((Root / relative).parent_path());
    // The stream is a temporary, closed at the end of this statement, so the byte is in the file
    // before the path is returned.
    std::ofstream(Root / relative) << "x";
    return Root / relative;
  }
  TTempDir Tmp{"layout"};
  // Must stay below Tmp, from which it is initialized.
  fs::path Root = Tmp.Path();
};

// Each case builds a small tree around usr/bin. Where make is null nothing is added; otherwise
// file tells whether a file or a folder is put at that path.
TEST(DataDirectory, TheInstalledFolderWhenThereElseBesideTheProgram) {
  struct Case {
    const char* name;
    const char* make;
    bool file;
    const char* expected;
  };
  const Case cases[] = {
      {"installed", "usr/share/tavlin", false, "usr/share/tavlin"},
      {"build tree", nullptr, false, "usr/bin"},
      {"a file in the folder's place", "usr/share/tavlin", true, "usr/bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TScratch tree;
    const fs::path bin = tree.Dir("usr/bin");
    if (c.make) c.file ? tree.File(c.make) : tree.Dir(c.make);
    // Paths are compared by their spelling, so the answer must come without the "..":
    // usr/bin/../share/tavlin would not equal usr/share/tavlin.
    EXPECT_EQ(DataDirectoryFor(bin, "../share/tavlin"), tree.Root / c.expected);
  }
  // An unknown program folder gives an empty path, not one relative to the current folder.
  EXPECT_EQ(DataDirectoryFor({}, "../share/tavlin"), fs::path());
}

TEST(DataDirectory, TheProgramIsWhereItsExecutableLies) {
  // The test needs TAVLIN_BIN in its environment. The check is fatal because a null pointer must
  // not reach the path comparisons below.
  const char* bin = std::getenv("TAVLIN_BIN");
  ASSERT_NE(bin, nullptr);
  EXPECT_TRUE(fs::equivalent(ProgramDirectory(), bin)) << ProgramDirectory();
  // In the build tree the data lies beside the programs.
  EXPECT_TRUE(fs::equivalent(DataDirectory(), bin)) << DataDirectory();
}

TEST(SettingsFolder, DefaultFollowsTheXdgRules) {
  struct Case {
    const char* xdg;
    const char* home;
    std::string expected;
  };
  // An absolute XDG value wins. Unset, empty or relative, it gives way to .config under HOME,
  // which must be absolute too; with neither usable the answer is empty.
  const Case cases[] = {
      {"/cfg", "/home/u", "/cfg/tavlin"},
      {nullptr, "/home/u", "/home/u/.config/tavlin"},
      {"", "/home/u", "/home/u/.config/tavlin"},
      {"relative/cfg", "/home/u", "/home/u/.config/tavlin"},
      {nullptr, nullptr, ""},
      {"", "relative-home", ""},
  };
  for (const Case& c : cases) {
    // A std::string cannot be made from a null pointer, so an unset variable gets a text of its
    // own.
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(DefaultSettingsFolder(c.xdg, c.home), c.expected);
  }
}

// Each case changes the current folder and the environment; both come back afterwards.
class EnterSettingsFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The values are copied into strings, because a pointer from getenv may not outlive a later
    // setenv. A variable that was unset gets no entry in Env.
    Saved = fs::current_path();
    for (const char* name : {"XDG_CONFIG_HOME", "HOME"})
      if (const char* v = std::getenv(name)) Env.emplace_back(name, v);
  }
  void TearDown() override {
    // TearDown runs before the members are destroyed, so the process has left the temporary folder
    // by the time Tmp goes.
    fs::current_path(Saved);
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("HOME");
    // Both variables were cleared first, so one that was unset before the test ends up unset
    // again, and only the saved ones return.
    for (const auto& [name, value] : Env) ::setenv(name.c_str(), value.c_str(), 1);
  }
  static mode_t Mode(const fs::path& p) {
    // Zeroed, so a failed stat gives mode 0, which none of the expected modes equals.
    struct stat st {};
    ::stat(p.c_str(), &st);
    // Drops the file type bits and keeps the permissions with the set-id and sticky bits.
    return st.st_mode & 07777;
  }
  TScratch Tree;
  fs::path Saved;
  std::vector<std::pair<std::string, std::string>> Env;
};

TEST_F(EnterSettingsFolderTest, TheDefaultIsMadePrivateWithItsParents) {
  ::setenv("XDG_CONFIG_HOME", (Tree.Root / "config").c_str(), 1);
  // The empty folder name passed below asks for the default folder.
  std::string error;
  ASSERT_TRUE(EnterSettingsFolder("", error)) << error;
  EXPECT_TRUE(fs::equivalent(fs::current_path(), Tree.Root / "config/tavlin"));
  // Neither folder exists before the call, so the private mode has to hold for the parent as well
  // as for the last one.
  EXPECT_EQ(Mode(Tree.Root / "config"), 0700u);
  EXPECT_EQ(Mode(Tree.Root / "config/tavlin"), 0700u);
}

TEST_F(EnterSettingsFolderTest, AnExistingDefaultKeepsItsMode) {
  const fs::path folder = Tree.Dir("home/.config/tavlin");
  // Set explicitly, so the umask plays no part, and unlike 0700, so a call that tightened an
  // existing folder would show.
  fs::permissions(folder, fs::perms(0755));
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", (Tree.Root / "home").c_str(), 1);
  std::string error;
  ASSERT_TRUE(EnterSettingsFolder("", error)) << error;
  EXPECT_TRUE(fs::equivalent(fs::current_path(), folder));
  EXPECT_EQ(Mode(folder), 0755u);
}

TEST_F(EnterSettingsFolderTest, FailuresSayWhichFolderAndWhy) {
  const fs::path file = Tree.File("a-file");
  struct Case {
    const char* name;
    std::string folder;
    const char* xdg;
    bool noHome;
    std::string said;
  };
  // The text in said need only be part of the message. In the third case a plain file stands where
  // the XDG folder should be, so tavlin cannot be made beneath it.
  const Case cases[] = {
      {"named and missing", (Tree.Root / "missing").string(), nullptr, false,
       "cannot use the settings folder " + (Tree.Root / "missing").string() + ": No such file or directory"},
      {"named and a file", file.string(), nullptr, false, "Not a directory"},
      {"default blocked by a file", "", file.c_str(), false,
       "cannot make the settings folder " + file.string() + "/tavlin"},
      {"no environment to tell it", "", nullptr, true, "neither XDG_CONFIG_HOME nor HOME"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.xdg ? ::setenv("XDG_CONFIG_HOME", c.xdg, 1) : ::unsetenv("XDG_CONFIG_HOME");
    // HOME is not put back until TearDown, so this case comes last; one that relies on HOME would
    // have to stand before it.
    if (c.noHome) ::unsetenv("HOME");
    std::string error;
    EXPECT_FALSE(EnterSettingsFolder(c.folder, error));
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    // A failed call must leave the current folder as it was.
    EXPECT_EQ(fs::current_path(), Saved);
  }
}

TEST(CommandLine, SettingsDirTakesAnOptionalFolder) {
  struct Case {
    std::vector<std::string> args;
    // Three states: no value when the option is absent, an empty string when it stands without a
    // folder, and otherwise the folder. The empty string is what EnterSettingsFolder takes as the
    // default.
    std::optional<std::string> folder;
    bool demo;
    std::string error;
  };
  // A following word that starts with "-" is read as the next option, not as the folder; the form
  // with "=" accepts such a name. Given twice, the last one wins.
  const Case cases[] = {
      {{}, std::nullopt, false, ""},
      {{"--settings-dir"}, "", false, ""},
      {{"--settings-dir", "--demo"}, "", true, ""},
      {{"--settings-dir", "/srv/tavlin"}, "/srv/tavlin", false, ""},
      {{"--settings-dir", "relative", "--demo"}, "relative", true, ""},
      {{"--settings-dir=/srv/x"}, "/srv/x", false, ""},
      {{"--settings-dir=-odd"}, "-odd", false, ""},
      {{"--settings-dir", "/a", "--settings-dir", "/b"}, "/b", false, ""},
      {{"--settings-dir="}, std::nullopt, false, "--settings-dir= needs a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const TCommandLine line = ParseCommandLine(c.args);
    // For a refused line only the message is checked; the other fields are left open.
    if (!c.error.empty()) {
      EXPECT_NE(line.Error.find(c.error), std::string::npos) << line.Error;
      continue;
    }
    EXPECT_EQ(line.Error, "");
    EXPECT_EQ(line.SettingsDir, c.folder);
    EXPECT_EQ(line.Demo, c.demo);
  }
  EXPECT_NE(UsageText().find("--settings-dir [FOLDER]"), std::string::npos);
}

}  // namespace
}  // namespace tavlin::testing

// The installation as a packager makes it: `cmake --install` of this build into a fresh DESTDIR
// with the prefix /usr, then the tree checked as a user and a desktop meet it. The programs run
// from the copy and find their data there, never in the build tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>

#include "tests/support/desktop.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"
#include "tests/support/pty.h"
#include "tests/support/tavlin_run.h"

namespace tavlin::testing {
namespace {

// The desktop entry, the metainfo file and the icons are all named by this id, so the paths below
// are built from it.
const std::string AppId = TAVLIN_APP_ID;

// The programs of this build: tavlin-hz only once it is built.
std::vector<std::string> Programs() {
  // A program added here must bring a binary, a man page and a --help text that names it, since
  // the tests below loop over this list and demand all three.
  std::vector<std::string> programs{"tavlin", "tavlin-replay", "tavlin-hostsim"};
  if (fs::exists(BinDir() / "tavlin-hz")) programs.push_back("tavlin-hz");
  return programs;
}

// Lets a test leave out a check whose outside tool is missing, instead of failing on it.
bool OnPath(const std::string& tool) { return !FindProgram(tool).empty(); }

// Each test has a fixture object of its own, so the whole installation is made anew for each and
// nothing a test writes into the tree reaches another.
class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    // DESTDIR is put in front of the prefix: the files land in Root/usr while the install rules
    // still see /usr. This is why Usr is Root / "usr".
    const TRunResult r = RunProgram({TAVLIN_CMAKE, "--install", TAVLIN_BUILD_DIR, "--prefix", "/usr"},
                                    {.Env = {"DESTDIR=" + Root.string()}}, milliseconds(60000));
    // A fatal failure in SetUp keeps the test body from running, so no test looks at half a tree.
    ASSERT_EQ(r.Code, 0) << r.Out << r.Err;
  }
  fs::path Bin(const std::string& program) const { return Usr / "bin" / program; }

  // The order of these three matters: members are initialized as declared, and each path is made
  // from the one before it.
  TTempDir Dir{"install"};
  fs::path Root = Dir.Sub("root");
  fs::path Usr = Root / "usr";
};

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const fs::path& png) {
  const std::string bytes = ReadFile(png);
  // The 8-byte signature, the first chunk's length and type (4 bytes each), the width and the
  // height make 24 bytes, which puts the two numbers at 16 and 20. The comparison starts at 1
  // because the signature's first byte is not a letter. Anything else gives 0 by 0, which matches
  // no expected size.
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  // PNG numbers have their high byte first: 00 00 01 00 becomes 256. Without the cast, a byte from
  // 0x80 up would count as negative where char is signed.
  auto number = [&](size_t at) {
    int n = 0;
    for (size_t k = 0; k < 4; ++k) n = n * 256 + static_cast<unsigned char>(bytes[at + k]);
    return n;
  };
  return {number(16), number(20)};
}

// The two sets are compared whole, so a missing file and an extra one both fail. A newly installed
// file has to be added to the expected set.
TEST_F(Installed, TreeHoldsEachFileInItsPlaceAndNothingElse) {
  std::set<std::string> expected{"share/tavlin/tavlin-help.html", "share/tavlin/samples/welcome.hz",
                                 "share/applications/" + AppId + ".desktop",
                                 "share/metainfo/" + AppId + ".metainfo.xml",
                                 "share/icons/hicolor/scalable/apps/" + AppId + ".svg"};
  for (const std::string& program : Programs()) {
    expected.insert("bin/" + program);
    expected.insert("share/man/man1/" + program + ".1");
  }
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const std::string dir = std::to_string(size) + "x" + std::to_string(size);
    const std::string png = "share/icons/hicolor/" + dir + "/apps/" + AppId + ".png";
    expected.insert(png);
    EXPECT_EQ(PngSize(Usr / png), std::make_pair(size, size)) << png;
  }
  std::set<std::string> found;
  // The walk starts at Root, not Usr, so a file installed outside the prefix is seen too:
  // Root/etc/x turns up as "../etc/x". Directories are passed over, so an empty one goes
  // unnoticed.
  for (const auto& entry : fs::recursive_directory_iterator(Root))
    if (!entry.is_directory()) found.insert(fs::relative(entry.path(), Usr).string());
  EXPECT_EQ(found, expected);
  for (const std::string& program : Programs())
    EXPECT_EQ(fs::status(Bin(program)).permissions() & fs::perms::others_exec, fs::perms::others_exec)
        << program;
}

TEST_F(Installed, ProgramsRunFromTheTreeWithTheirData) {
  const TRunResult version = RunProgram({Bin("tavlin").string(), "--version"});
  EXPECT_EQ(version.Code, 0) << version.Err;
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(version.Out.rfind("tavlin 2.0", 0), 0u) << version.Out;
  for (const std::string& program : Programs()) {
    const TRunResult help = RunProgram({Bin(program).string(), "--help"});
    EXPECT_EQ(help.Code, 0) << program << help.Err;
    EXPECT_NE(help.Out.find(program), std::string::npos) << program << help.Out;
  }
  // tavlin-replay names the samples of its own installation, and the sample there replays.
  const fs::path samples = Usr / "share/tavlin/samples";
  // The expected path lies inside the temporary tree, so a program that named a fixed /usr/share
  // folder would fail here.
  EXPECT_NE(RunProgram({Bin("tavlin-replay").string(), "--help"}).Out.find(samples.string()),
            std::string::npos);
  const TRunResult replay = RunProgram({Bin("tavlin-replay").string(), (samples / "welcome.hz").string()});
  EXPECT_EQ(replay.Code, 0) << replay.Err;
  EXPECT_NE(replay.Out.find("欢迎光临"), std::string::npos) << replay.Out;
}

// The children of a process, by their executables.
std::vector<fs::path> ChildPrograms(pid_t parent) {
  std::vector<fs::path> programs;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Only the all-digit names in /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadFile(entry.path() / "stat");
    // The line reads "pid (name) state parent ...", and the name may itself hold spaces and
    // parentheses. Cutting after the last ")" is what keeps the fields in step: "12 (a) b) S 7"
    // gives state S and parent 7.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    pid_t ppid = 0;
    if (!(fields >> state >> ppid) || ppid != parent) continue;
    std::error_code error;
    // The form with an error code does not throw, so a process that ended since the listing, or
    // whose link may not be read, is just left out.
    const fs::path exe = fs::read_symlink(entry.path() / "exe", error);
    if (!error) programs.push_back(exe);
  }
  return programs;
}

TEST_F(Installed, DemoFindsItsHostAndHelpTopicsItsDocument) {
  TDesktop x;
  if (!x.Start()) GTEST_SKIP() << "no Xvfb: " << x.Error();
  TTavlinRun run(x, Dir.Sub("work"), "", {.Program = Bin("tavlin"), .Args = {"--demo"}});
  ASSERT_TRUE(run.WaitMainWindow()) << run.Errors();
  const std::vector<fs::path> children = ChildPrograms(run.Process().Pid());
  // Compares the files themselves, not the spelling of their paths, so a host started from the
  // build tree does not pass.
  EXPECT_TRUE(std::any_of(children.begin(), children.end(), [&](const fs::path& p) {
    return fs::equivalent(p, Bin("tavlin-hostsim"));
  })) << "no tavlin-hostsim of the installed tree under tavlin";
  x.Key("alt+h");
  x.Key("t");
  EXPECT_TRUE(x.WaitWindow("Tavlin Help", milliseconds(10000))) << run.Errors();
  // Asked only after the wait for the help window. Nothing is expected to appear, so the wait is
  // short.
  EXPECT_FALSE(x.WaitWindow("Help", milliseconds(200))) << "a message instead of the help document";
  EXPECT_EQ(run.Quit(), 0) << run.Errors();
}

TEST_F(Installed, DesktopEntryStartsTavlinInASettingsFolderOfItsOwn) {
  TDesktop x;
  if (!x.Start()) GTEST_SKIP() << "no Xvfb: " << x.Error();
  const std::string entry = ReadFile(Usr / "share/applications" / (AppId + ".desktop"));
  const size_t at = entry.find("\nExec=");
  ASSERT_NE(at, std::string::npos) << entry;
  // The 6 is the length of "\nExec=", and the search for the line's end starts one past the
  // newline already found. With at = 50 and "tavlin --settings-dir", the text starts at 56, the
  // next newline is at 77, and 77 - 50 - 6 = 21 characters are taken.
  std::istringstream exec(entry.substr(at + 6, entry.find('\n', at + 1) - at - 6));
  std::vector<std::string> args;
  // Words are split at white space alone, which suits an Exec line without quoted arguments.
  for (std::string word; exec >> word;) args.push_back(word);
  ASSERT_FALSE(args.empty());
  ASSERT_EQ(args.front(), "tavlin");
  // The name is dropped because the run gets the installed program by its full path; only the
  // entry's arguments are passed on.
  args.erase(args.begin());

  // HOME and XDG_CONFIG_HOME both point into the temporary folder, so the settings of whoever runs
  // the tests are neither read nor changed.
  const fs::path home = Dir.Sub("home"), work = Dir.Sub("work");
  TPty pty;
  TTavlinRun run(x, work, pty.SlavePath(),
                 {.Program = Bin("tavlin"),
                  .Args = args,
                  .Env = {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string()}});
  ASSERT_TRUE(run.WaitMainWindow()) << run.Errors();
  EXPECT_EQ(run.Quit(), 0) << run.Errors();
  // Read after Quit, when the program has had its chance to save. The two checks that follow make
  // sure the settings did not land in the work folder or directly in the home folder.
  EXPECT_NE(ReadFile(home / "config/tavlin/Tavlin.ini").find("[Terminal Setting]"), std::string::npos);
  EXPECT_FALSE(fs::exists(work / "Tavlin.ini"));
  EXPECT_FALSE(fs::exists(home / "Tavlin.ini"));
}

TEST_F(Installed, DesktopEntryAndMetainfoPassTheirValidators) {
  const std::string desktop = (Usr / "share/applications" / (AppId + ".desktop")).string();
  const std::string metainfo = (Usr / "share/metainfo" / (AppId + ".metainfo.xml")).string();
  // Counts the validators that ran: one is enough for a result, and the test is skipped only when
  // both are missing.
  int checked = 0;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"desktop-file-validate", desktop},
        std::vector<std::string>{"appstreamcli", "validate", "--no-net", metainfo}}) {
    if (!OnPath(command[0])) continue;
    const TRunResult r = RunProgram(command);
    EXPECT_EQ(r.Code, 0) << command[0] << ": " << r.Out << r.Err;
    // desktop-file-validate passes hints with status 0; none are wanted.
    if (command[0] == "desktop-file-validate") {
      EXPECT_EQ(r.Out + r.Err, "");
    }
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "neither desktop-file-validate nor appstreamcli is installed";
}

TEST_F(Installed, ManPagesHaveTheirSectionsAndNoWarnings) {
  if (!OnPath("man")) GTEST_SKIP() << "man is not installed";
  for (const std::string& program : Programs()) {
    SCOPED_TRACE(program);
    const fs::path page = Usr / "share/man/man1" / (program + ".1");
    // -l reads this very page instead of searching for an installed one. The fixed locale and
    // width keep the output the same on every machine, and warnings arrive on standard error,
    // which must stay empty.
    const TRunResult r =
        RunProgram({"man", "--warnings", "-l", page.string()}, {.Env = {"LC_ALL=C.UTF-8", "MANWIDTH=80"}});
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(r.Err, "");
    // A heading must fill its line from the first column, so the same word inside a sentence or an
    // indented line does not count.
    for (const char* section :
         {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLES", "SEE ALSO"})
      EXPECT_NE(r.Out.find(std::string("\n") + section + "\n"), std::string::npos) << section;
  }
}

}  // namespace
}  // namespace tavlin::testing

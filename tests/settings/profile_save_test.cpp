// Writing the settings file only as the user means it: never a read-only file, never through a link
// someone else planted, and never losing the keys where the folder has no room for a temporary file.
// The system calls of a save are watched through the seam in platform/posix/file_calls.h, on real
// files, to see their order and to make one of them fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/file_calls.h"
#include "platform/profile.h"
#include "tests/support/files.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/users.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunAs;
using testing::TTempDir;
using testing::WriteFile;

const std::string Old = "[S]\nk=old\n";

// --- who may write what ---

struct TRuleCase {
  std::string Name;
  // Makes the files in dir; the path to save is dir/Tavlin.ini. For the cases that run as nobody,
  // the folder and what nobody is to own are handed over here.
  std::function<void(const TTempDir& dir)> Make;
  bool AsNobody = false;  // the save runs as nobody, in a child process (root only)
  bool NeedsRoot = false;
  std::string Written;      // the file that takes the new key; empty: nothing is written
  const char* Reason = "";  // part of the reason when nothing is written
};

void PrintTo(const TRuleCase& c, std::ostream* os) { *os << c.Name; }

uid_t Nobody() { return testing::NobodyUid(); }

void Chown(const fs::path& path, uid_t user) { ASSERT_EQ(::lchown(path.c_str(), user, user), 0) << path; }

// A link made by a second user of the test's own, in the folder made shared for it; the case is
// skipped where no second user can be had.
void PlantLink(const TTempDir& dir, const std::string& target, const std::string& link) {
  fs::permissions(dir.Path(), fs::perms(01777));
  const std::string noSecondUser = testing::MakeLinkAsSecondUser(target, link);
  fs::permissions(dir.Path(), fs::perms(0700));
  if (!noSecondUser.empty()) GTEST_SKIP() << "no link of another user: " << noSecondUser;
}

// Everything in the folder as bytes, links as their text: what must not change when nothing is written.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    if (e.is_symlink())
      files[name] = "-> " + fs::read_symlink(e.path()).string();
    else if (e.is_regular_file())
      files[name] = ReadFile(e.path().string());
    else
      files[name] = "(other)";
  }
  return files;
}

const std::vector<TRuleCase>& RuleCases() {
  static const std::vector<TRuleCase> cases = {
      {"OwnFile", [](const TTempDir& d) { WriteFile(d.File("Tavlin.ini"), Old); }, false, false,
       "Tavlin.ini"},
      {"ReadOnlyFile",  // for root as well: no write bit at all
       [](const TTempDir& d) {
         WriteFile(d.File("Tavlin.ini"), Old);
         ::chmod(d.File("Tavlin.ini").c_str(), 0444);
       },
       false, false, "", "read-only"},
      {"AnotherUsersFileInAWorldWritableFolder",
       [](const TTempDir& d) {
         ::chmod(d.Path().c_str(), 0777);
         WriteFile(d.File("Tavlin.ini"), Old);  // root's, 0644
         ::chmod(d.File("Tavlin.ini").c_str(), 0644);
       },
       true, true, "", "read-only"},
      {"OwnLinkToOwnFile",
       [](const TTempDir& d) {
         WriteFile(d.File("real.ini"), Old);
         fs::create_symlink(d.File("real.ini"), d.File("Tavlin.ini"));
       },
       false, false, "real.ini"},
      {"OwnRelativeLinkIntoAFolder",
       [](const TTempDir& d) {
         fs::create_directory(d.Path() / "dotfiles");
         WriteFile(d.File("dotfiles/tavlin.ini"), Old);
         fs::create_symlink("dotfiles/tavlin.ini", d.File("Tavlin.ini"));
       },
       false, false, "dotfiles/tavlin.ini"},
      {"LinkOfAnotherUser",  // planted in a shared folder, pointing at a file only root should write
       [](const TTempDir& d) {
         WriteFile(d.File("passwd"), Old);
         PlantLink(d, d.File("passwd"), d.File("Tavlin.ini"));
       },
       false, false, "", "another user"},
      {"LinkOfAnotherUserFurtherOn",
       [](const TTempDir& d) {
         WriteFile(d.File("passwd"), Old);
         PlantLink(d, d.File("passwd"), d.File("planted"));
         fs::create_symlink(d.File("planted"), d.File("Tavlin.ini"));
       },
       false, false, "", "another user"},
      {"OwnLinkToAnotherUsersFile",
       [](const TTempDir& d) {
         ::chmod(d.Path().c_str(), 0777);
         WriteFile(d.File("root.ini"), Old);
         ::chmod(d.File("root.ini").c_str(), 0644);
         fs::create_symlink(d.File("root.ini"), d.File("Tavlin.ini"));
         Chown(d.File("Tavlin.ini"), Nobody());
       },
       true, true, "", "read-only"},
      {"OwnLinkToNothing",
       [](const TTempDir& d) { fs::create_symlink(d.File("gone.ini"), d.File("Tavlin.ini")); }, false, false,
       "", "does not exist"},
      {"OwnLinkToAFolder",
       [](const TTempDir& d) {
         fs::create_directory(d.Path() / "folder");
         fs::create_symlink(d.File("folder"), d.File("Tavlin.ini"));
       },
       false, false, "", "not a regular file"},
      {"FolderInItsPlace", [](const TTempDir& d) { fs::create_directory(d.Path() / "Tavlin.ini"); }, false,
       false, "", "not a regular file"},
      {"FifoInItsPlace", [](const TTempDir& d) { ::mkfifo(d.File("Tavlin.ini").c_str(), 0666); }, false,
       false, "", "not a regular file"},
  };
  return cases;
}

class SaveRules : public ::testing::TestWithParam<TRuleCase> {};

TEST_P(SaveRules, WritesOnlyWhatTheUserMeans) {
  const TRuleCase& c = GetParam();
  if ((c.NeedsRoot || c.AsNobody) && ::geteuid() != 0) GTEST_SKIP() << "takes root to set up";
  TTempDir dir;
  ASSERT_NO_FATAL_FAILURE(c.Make(dir));
  if (IsSkipped()) return;
  const std::string path = dir.File("Tavlin.ini");
  const auto before = Snapshot(dir.Path());
  const bool wasLink = fs::is_symlink(path);
  bool written = false;
  std::string why;
  if (c.AsNobody) {
    const auto answer = RunAs(Nobody(), [&](std::string& text) {
      return WritePrivateProfileStrings({{"S", "k", "new"}}, path, &text);
    });
    ASSERT_TRUE(answer) << "the save as nobody did not run";
    written = answer->Result;
    why = answer->Text;
  } else {
    written = WritePrivateProfileStrings({{"S", "k", "new"}}, path, &why);
  }
  if (c.Written.empty()) {
    EXPECT_FALSE(written);
    EXPECT_NE(why.find(c.Reason), std::string::npos) << why;
    EXPECT_EQ(Snapshot(dir.Path()), before) << "something changed";
  } else {
    EXPECT_TRUE(written) << why;
    EXPECT_EQ(ReadFile(dir.File(c.Written)), "[S]\nk=new\n");
    EXPECT_EQ(fs::is_symlink(path), wasLink) << "a link stays a link";
    const auto after = Snapshot(dir.Path());
    for (const auto& [name, bytes] : before) {
      if (name != c.Written) {
        EXPECT_EQ(after.at(name), bytes) << name;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SaveRules, ::testing::ValuesIn(RuleCases()),
                         [](const auto& info) { return info.param.Name; });

// --- never a file the next start would refuse ---

// A file just under the 1 MiB that is read at start: a save that would take it past that is refused
// with its reason and the old file stays whole; one that stays within it is written.
TEST(SaveSize, NeverWritesAFileTheNextStartWouldRefuse) {
  TTempDir dir;
  const std::string path = dir.File("Tavlin.ini");
  const std::string head = "[Terminal Setting]\nBaud=24\n; ";
  const std::string old = head + std::string(MaxProfileBytes - head.size() - 40, 'x') + "\n";
  WriteFile(path, old);
  ASSERT_EQ(ReadPrivateProfile(path).State, TProfileText::TState::Read);
  std::string why;
  EXPECT_FALSE(
      WritePrivateProfileStrings({{"Terminal Setting", "Modem Initial Sequence", std::string(50, 'M')},
                                  {"Dialing", "DialStart", "ATDT"}},
                                 path, &why));
  EXPECT_NE(why.find("past the 1 MiB"), std::string::npos) << why;
  EXPECT_EQ(ReadFile(path), old);
  // Within the limit, to its last byte.
  const std::size_t room = MaxProfileBytes - old.size();
  EXPECT_TRUE(
      WritePrivateProfileStrings({{"Terminal Setting", "Baud", std::string(room + 2, '9')}}, path, &why))
      << why;
  EXPECT_EQ(ReadFile(path).size(), MaxProfileBytes);
  EXPECT_EQ(ReadPrivateProfile(path).State, TProfileText::TState::Read);
}

// --- the system calls of a save, in order ---

// Logs the calls as "write temp", "rename temp Tavlin.ini", "fsync folder", ...; a step may be made
// to fail with an error number.
class TWatchedCalls : public TFileCalls {
 public:
  explicit TWatchedCalls(fs::path folder) : Folder(std::move(folder)) {}

  int OpenAt(int folder, const char* path, int flags, mode_t mode) override {
    const std::string name = Name(path);
    if (int error = FailureOf("open " + name)) return Fail(error);
    const int fd = TFileCalls::OpenAt(folder, path, flags, mode);
    if (fd >= 0) Names[fd] = name;
    Steps.push_back("open " + name);
    return fd;
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    const std::string step = "write " + NameOf(fd);
    if (int error = FailureOf(step)) return Fail(error);
    if (Steps.empty() || Steps.back() != step) Steps.push_back(step);
    // A write that takes only part of what it is given, then fails once: a disk that fills up.
    if (PartWrites.count(step) && PartWrites[step]-- > 0) {
      if (PartWrites[step] == 0) return Fail(ENOSPC);
      return TFileCalls::Write(fd, data, std::max<std::size_t>(1, size / 2));
    }
    return TFileCalls::Write(fd, data, size);
  }
  int Fsync(int fd) override {
    return Step("fsync " + NameOf(fd), [&] { return TFileCalls::Fsync(fd); });
  }
  int RenameAt(int folder, const char* from, const char* to) override {
    return Step("rename " + Name(from) + " " + Name(to),
                [&] { return TFileCalls::RenameAt(folder, from, to); });
  }
  int Ftruncate(int fd, off_t size) override {
    return Step("ftruncate " + NameOf(fd), [&] { return TFileCalls::Ftruncate(fd, size); });
  }
  int Allocate(int fd, off_t size) override {
    const std::string step = "allocate " + NameOf(fd);
    Steps.push_back(step);
    if (int error = FailureOf(step)) return error;
    return TFileCalls::Allocate(fd, size);
  }
  int Close(int fd) override {
    const std::string step = "close " + NameOf(fd);
    Names.erase(fd);
    return Step(step, [&] { return TFileCalls::Close(fd); });
  }
  int UnlinkAt(int folder, const char* path) override {
    return Step("unlink " + Name(path), [&] { return TFileCalls::UnlinkAt(folder, path); });
  }

  std::map<std::string, int> Failures;    // step -> error number
  std::set<std::string> Once;             // steps of Failures that fail the first time only
  std::map<std::string, int> PartWrites;  // step -> writes of half their bytes, the last failing
  std::vector<std::string> Steps;

 private:
  std::string Name(const std::string& path) const {
    if (fs::path(path) == Folder) return "folder";
    const std::string name = fs::path(path).filename().string();
    return name.find(".tmp-") != std::string::npos ? "temp" : name;
  }
  // A descriptor opened elsewhere (the folder the save holds) is named by what it is open on.
  std::string NameOf(int fd) const {
    if (auto it = Names.find(fd); it != Names.end()) return it->second;
    std::error_code error;
    return Name(fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string());
  }
  int FailureOf(const std::string& step) {
    auto it = Failures.find(step);
    if (it == Failures.end()) return 0;
    const int error = it->second;
    if (Once.count(step)) Failures.erase(it);
    return error;
  }
  int Fail(int error) {
    errno = error;
    return -1;
  }
  template <typename Call>
  int Step(const std::string& step, Call call) {
    Steps.push_back(step);
    if (int error = FailureOf(step)) return Fail(error);
    return call();
  }
  fs::path Folder;
  std::map<int, std::string> Names;
};

ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

int Entries(const fs::path& dir) { return static_cast<int>(std::distance(fs::directory_iterator(dir), {})); }

// The new file is larger than the old one, so that rewriting in place needs more room.
const std::string New = "[S]\nk=new value\n";

class SaveSteps : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(Path, Old); }
  bool Save(std::string& why) {
    TFileCallsOverride use(Calls);
    return WritePrivateProfileStrings({{"S", "k", "new value"}}, Path, &why);
  }
  TTempDir Dir;
  std::string Path = Dir.File("Tavlin.ini");
  TWatchedCalls Calls{fs::canonical(Dir.Path())};
};

// The temporary file reaches the disk before it takes the old one's name, and the rename reaches
// the disk through the folder: a power cut leaves the old file or the new one, never an empty one.
TEST_F(SaveSteps, ReplaceWritesSyncsRenamesThenSyncsTheFolder) {
  const ino_t before = Inode(Path);
  std::string why;
  ASSERT_TRUE(Save(why)) << why;
  EXPECT_EQ(Calls.Steps, (std::vector<std::string>{"open temp", "write temp", "fsync temp", "close temp",
                                                   "rename temp Tavlin.ini", "fsync folder"}));
  EXPECT_EQ(ReadFile(Path), New);
  EXPECT_NE(Inode(Path), before);
}

struct TStepFailure {
  const char* Name;
  std::map<std::string, int> Failures;
  bool Saved;
  bool InPlace;  // the old file was rewritten where it lies
  const char* Reason;
  std::set<std::string> Once = {};             // steps that fail the first time only
  std::map<std::string, int> PartWrites = {};  // steps that write half, then fail with ENOSPC
};

void PrintTo(const TStepFailure& c, std::ostream* os) { *os << c.Name; }

class SaveStepFailures : public SaveSteps, public ::testing::WithParamInterface<TStepFailure> {};

// Saved: the new bytes. Not saved: the old file exactly as it was, its length too, whatever step
// failed and however far the rewrite in place had gone.
TEST_P(SaveStepFailures, OldFileStaysWholeOrTheNewOneIsInPlace) {
  const TStepFailure& c = GetParam();
  Calls.Failures = c.Failures;
  Calls.Once = c.Once;
  Calls.PartWrites = c.PartWrites;
  const ino_t before = Inode(Path);
  std::string why;
  EXPECT_EQ(Save(why), c.Saved) << why;
  EXPECT_EQ(ReadFile(Path), c.Saved ? New : Old);
  EXPECT_NE(why.find(c.Reason), std::string::npos) << why;
  EXPECT_EQ(why.find("put back"), std::string::npos) << why;
  EXPECT_EQ(Entries(Dir.Path()), 1) << "a temporary file was left";
  const bool rewrote =
      std::find(Calls.Steps.begin(), Calls.Steps.end(), "open Tavlin.ini") != Calls.Steps.end();
  EXPECT_EQ(rewrote, c.InPlace) << "rewritten in place";
  if (c.InPlace) {
    EXPECT_EQ(Inode(Path), before) << "rewritten in place";
  }
  if (c.InPlace && c.Saved) {
    // What an in-place save does after giving up on the temporary file: room for the new size first,
    // then the new bytes, cut to their length, flushed to the disk; nothing is renamed.
    std::vector<std::string> inPlace;
    for (auto it = std::find(Calls.Steps.begin(), Calls.Steps.end(), "open Tavlin.ini");
         it != Calls.Steps.end(); ++it)
      inPlace.push_back(*it);
    EXPECT_EQ(inPlace,
              (std::vector<std::string>{"open Tavlin.ini", "allocate Tavlin.ini", "write Tavlin.ini",
                                        "ftruncate Tavlin.ini", "fsync Tavlin.ini", "close Tavlin.ini"}));
  }
  if (!c.Failures.count("rename temp Tavlin.ini")) {
    for (const std::string& step : Calls.Steps)
      EXPECT_NE(step, "rename temp Tavlin.ini") << "renamed after a failure";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, SaveStepFailures,
    ::testing::Values(
        TStepFailure{"NoTemporaryFileAllowed", {{"open temp", EACCES}}, true, true, ""},
        TStepFailure{"NoInodeLeft", {{"open temp", ENOSPC}}, true, true, ""},
        TStepFailure{"DiskFullWhileWritingTheTemporaryFile", {{"write temp", ENOSPC}}, true, true, ""},
        TStepFailure{
            "TemporaryFileFailsToReachTheDisk", {{"fsync temp", EIO}}, false, false, "Input/output error"},
        TStepFailure{"RenameFails", {{"rename temp Tavlin.ini", EXDEV}}, false, false, "device"},
        TStepFailure{"NoTemporaryAndNoRoomToGrowInPlace",
                     {{"open temp", ENOSPC}, {"allocate Tavlin.ini", ENOSPC}},
                     false,
                     true,
                     "No space left on device"},
        // The room was reserved, and the first write fails: no byte may have been added to the file.
        TStepFailure{"NoTemporaryAndTheFirstWriteInPlaceFails",
                     {{"open temp", EACCES}, {"write Tavlin.ini", EIO}},
                     false,
                     true,
                     "Input/output error"},
        TStepFailure{"NoTemporaryAndTheDiskFillsHalfWayInPlace",
                     {{"open temp", EACCES}},
                     false,
                     true,
                     "No space left on device",
                     {},
                     {{"write Tavlin.ini", 3}}},
        TStepFailure{"NoTemporaryAndInPlaceCannotBeCutToLength",
                     {{"open temp", EACCES}, {"ftruncate Tavlin.ini", EIO}},
                     false,
                     true,
                     "Input/output error",
                     {"ftruncate Tavlin.ini"}},
        TStepFailure{"NoTemporaryAndInPlaceFailsToReachTheDisk",
                     {{"open temp", EACCES}, {"fsync Tavlin.ini", EIO}},
                     false,
                     true,
                     "Input/output error",
                     {"fsync Tavlin.ini"}}),
    [](const auto& info) { return std::string(info.param.Name); });

// --- real folders without room for a temporary file ---

// A folder the user may not write, holding a settings file the user may: the keys are saved all the
// same, in place. Permissions do not stop root, so root runs the save as nobody.
TEST(SaveWithoutRoomForATemporaryFile, ReadOnlyFolderWithAWritableFile) {
  TTempDir dir;
  const fs::path folder = dir.Path() / "folder";
  fs::create_directory(folder);
  const std::string path = (folder / "Tavlin.ini").string();
  WriteFile(path, Old);
  const bool root = ::geteuid() == 0;
  if (root) {
    ::chmod(dir.Path().c_str(), 0755);
    ::lchown(folder.c_str(), Nobody(), Nobody());
    ::lchown(path.c_str(), Nobody(), Nobody());
  }
  ::chmod(path.c_str(), 0644);
  ::chmod(folder.c_str(), 0555);
  const ino_t before = Inode(path);
  auto save = [&](std::string& why) { return WritePrivateProfileStrings({{"S", "k", "new"}}, path, &why); };
  std::string why;
  bool saved = false;
  if (root) {
    const auto answer = RunAs(Nobody(), save);
    ASSERT_TRUE(answer);
    saved = answer->Result;
    why = answer->Text;
  } else {
    saved = save(why);
  }
  ::chmod(folder.c_str(), 0755);
  EXPECT_TRUE(saved) << why;
  EXPECT_EQ(ReadFile(path), "[S]\nk=new\n");
  EXPECT_EQ(Inode(path), before);
  EXPECT_EQ(Entries(folder), 1);
}

// A full disk: the file is rewritten in place while it does not grow; a save that would need more
// room than is left leaves the old file whole.
TEST(SaveWithoutRoomForATemporaryFile, FullDisk) {
  testing::TSmallTmpfs disk(64 * 1024);
  if (!disk.Ok()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string path = disk.File("Tavlin.ini");
  WriteFile(path, Old);
  disk.Fill();
  std::string why;
  EXPECT_TRUE(WritePrivateProfileStrings({{"S", "k", "new"}}, path, &why)) << why;
  EXPECT_EQ(ReadFile(path), "[S]\nk=new\n");
  EXPECT_FALSE(WritePrivateProfileStrings({{"S", "k", std::string(8000, 'x')}}, path, &why));
  EXPECT_NE(why.find("No space left on device"), std::string::npos) << why;
  EXPECT_EQ(ReadFile(path), "[S]\nk=new\n");
  EXPECT_EQ(Entries(disk.Path()), 2) << "a temporary file was left";
}

}  // namespace
}  // namespace tavlin

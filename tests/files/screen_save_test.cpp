// Command 113: the screen written byte for byte, the dialog's path, an old file replaced whole or
// not at all, and failures that are reported.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/screen_save.h"

#include "core/cell_terminal.h"
#include "core/host_encoding.h"
#include "core/hz_terminal.h"
#include "platform/posix/file_calls.h"
#include "platform/testing/scripted_dialog_host.h"
#include "tests/files/files_fixture.h"
#include "tests/support/small_tmpfs.h"
#include "tests/support/users.h"

namespace tavlin {
namespace {

class ScreenSave : public ::testing::Test {
 protected:
  void SetRow(int row, const std::string& text) { Terminal.Screen().SetLineText(row - 1, text); }
  bool Save(const std::string& answer) {
    Host.ExpectFileDialog(TFileDialogForm::Save, answer);
    return Saver.Run(Terminal, nullptr, Host, Box);
  }

  // What the screen of these tests holds, as the saved file must hold it.
  std::string FilledScreen() {
    SetRow(1, "first");
    SetRow(60, "bottom");
    std::string expected = "first\r\n";
    for (int row = 2; row < 60; ++row) expected += "\r\n";
    return expected + "bottom\r\n";
  }
  void ExpectFailureBox(const std::string& path, const std::string& reason) {
    ASSERT_EQ(Box.Shown.size(), 1u) << path;
    const std::string& text = Box.Shown[0].Text;
    EXPECT_NE(text.find(path), std::string::npos) << text;
    EXPECT_NE(text.find(reason), std::string::npos) << text;
    EXPECT_NE(text.find("Nothing was saved."), std::string::npos) << text;
    EXPECT_EQ(Box.Shown[0].Caption, "Message");
    EXPECT_EQ(Box.Shown[0].Flags, MB_OK | MB_ICONEXCLAMATION);
  }

  TSilentBell Bell;
  TTermModes Modes;
  struct TStill final : TTermRequests {
    void ScrollScreenUp() override {}
    void RepaintErased() override {}
    void ScrollToCursor() override {}
  } Still;
  THzTerminal Terminal{Bell, Modes, Still, nullptr};
  TScriptedDialogHost Host;
  TRecordingBox Box;
  TScreenSave Saver;
  TTempDir Dir;
};

TEST_F(ScreenSave, EmptyScreenIsSixtyBareLineEnds) {
  ASSERT_TRUE(Save(Dir / "empty.txt"));
  const std::string saved = ReadAll(Dir / "empty.txt");
  EXPECT_EQ(saved.size(), 120u);
  for (std::size_t i = 0; i + 1 < saved.size(); i += 2)
    EXPECT_EQ(saved.substr(i, 2), "\r\n") << "at byte " << i;
}

TEST_F(ScreenSave, RowsAreWrittenAsStoredTopToBottom) {
  const std::string full(80, 'W');
  SetRow(1, "first");
  SetRow(2, full);
  SetRow(3, "~{<V:C~} HZ stays 7-bit   ");  // trailing blanks stay
  SetRow(60, "bottom");
  ASSERT_TRUE(Save(Dir / "screen.txt"));
  std::string expected = "first\r\n" + full + "\r\n" + "~{<V:C~} HZ stays 7-bit   \r\n";
  for (int row = 4; row < 60; ++row) expected += "\r\n";
  expected += "bottom\r\n";
  EXPECT_EQ(ReadAll(Dir / "screen.txt"), expected);
}

// The old file is replaced through a temporary file and a rename: a new file in its place, with the
// old one's permissions, and nothing else left in the folder.
TEST_F(ScreenSave, ReplacesAnExistingFileThroughARename) {
  const std::string old = Dir / "old.txt";
  WriteAll(old, std::string(10000, 'x'));
  ASSERT_EQ(::chmod(old.c_str(), 0640), 0);
  struct stat before {};
  ASSERT_EQ(::stat(old.c_str(), &before), 0);
  const std::string expected = FilledScreen();
  ASSERT_TRUE(Save(old));
  EXPECT_EQ(ReadAll(old), expected);
  struct stat after {};
  ASSERT_EQ(::stat(old.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "written over in place";
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path), {}), 1);
}

// A write that fails part-way leaves the old file whole and no temporary file behind.
class TFailingWrites : public TFileCalls {
 public:
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    if (Written >= 1000) {
      errno = EIO;
      return -1;
    }
    const ssize_t n = TFileCalls::Write(fd, data, std::min<std::size_t>(size, 1000 - Written));
    if (n > 0) Written += static_cast<std::size_t>(n);
    return n;
  }
  std::size_t Written = 0;
};

TEST_F(ScreenSave, FailedWriteLeavesTheOldFileWhole) {
  const std::string old = Dir / "old.txt";
  const std::string oldBytes(3000, 'x');
  WriteAll(old, oldBytes);
  for (int row = 1; row <= 60; ++row) SetRow(row, std::string(80, 'W'));
  TFailingWrites failing;
  {
    TFileCallsOverride calls(failing);
    EXPECT_FALSE(Save(old));
  }
  EXPECT_GT(failing.Written, 0u) << "the write was never tried";
  EXPECT_EQ(ReadAll(old), oldBytes);
  ExpectFailureBox(old, "Input/output error");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path), {}), 1)
      << "a temporary file was left";
}

// One step of the save fails as a full or failing disk makes it fail, injected through the file
// calls so that it runs for any user: the old file stays whole, in place, and nothing is left beside
// it. A save that fell back to writing over the old file would show here.
class TFailingStep : public TFileCalls {
 public:
  TFailingStep(std::string step, int error) : Step(std::move(step)), Error(error) {}
  int OpenAt(int folder, const char* name, int flags, mode_t mode) override {
    if ((flags & O_CREAT) && Step == "open") return Fail();
    if (!(flags & O_CREAT)) ++OpensOfTheOldFile;
    return TFileCalls::OpenAt(folder, name, flags, mode);
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    return Step == "write" ? Fail() : TFileCalls::Write(fd, data, size);
  }
  int Fsync(int fd) override { return Step == "fsync" ? Fail() : TFileCalls::Fsync(fd); }
  int Close(int fd) override {
    const int result = TFileCalls::Close(fd);
    return Step == "close" ? Fail() : result;
  }
  int RenameAt(int folder, const char* from, const char* to) override {
    return Step == "rename" ? Fail() : TFileCalls::RenameAt(folder, from, to);
  }
  int Ftruncate(int fd, off_t size) override { return TFileCalls::Ftruncate(fd, size); }
  int OpensOfTheOldFile = 0;

 private:
  int Fail() {
    errno = Error;
    return -1;
  }
  std::string Step;
  int Error;
};

TEST_F(ScreenSave, AFailingStepLeavesTheOldFileWholeForAnyUser) {
  const std::string old = Dir / "old.txt";
  const std::string oldBytes(2000, 'x');
  struct Case {
    const char* Step;
    int Error;
    const char* Reason;
  };
  for (const Case& c :
       {Case{"open", ENOSPC, "No space left on device"}, Case{"write", ENOSPC, "No space left on device"},
        Case{"write", EDQUOT, "quota"}, Case{"fsync", EIO, "Input/output error"},
        Case{"close", EIO, "Input/output error"}, Case{"rename", EIO, "Input/output error"}}) {
    SCOPED_TRACE(std::string(c.Step) + " fails: " + c.Reason);
    WriteAll(old, oldBytes);
    struct stat before {};
    ASSERT_EQ(::stat(old.c_str(), &before), 0);
    Box.Shown.clear();
    Saver = TScreenSave{};
    FilledScreen();
    TFailingStep failing(c.Step, c.Error);
    {
      TFileCallsOverride calls(failing);
      EXPECT_FALSE(Save(old));
    }
    EXPECT_EQ(ReadAll(old), oldBytes);
    struct stat after {};
    ASSERT_EQ(::stat(old.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(failing.OpensOfTheOldFile, 0) << "the old file was opened to be written over";
    ExpectFailureBox(old, c.Reason);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.Path), {}), 1)
        << "a temporary file was left";
  }
}

// A full disk: the old file stays as it was; with room again the next save works.
TEST_F(ScreenSave, FullDiskLeavesTheOldFileWhole) {
  testing::TSmallTmpfs disk(64 * 1024);
  if (!disk.Ok()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string old = disk.File("screen.txt");
  const std::string oldBytes(2000, 'x');
  WriteAll(old, oldBytes);
  disk.Fill();
  const std::string expected = FilledScreen();
  EXPECT_FALSE(Save(old));
  EXPECT_EQ(ReadAll(old), oldBytes);
  ExpectFailureBox(old, "No space left on device");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.Path()), {}), 2)
      << "a temporary file was left";
  disk.Unfill();
  Box.Shown.clear();
  EXPECT_TRUE(Save(old));
  EXPECT_EQ(ReadAll(old), expected);
}

TEST_F(ScreenSave, UsesThePathExactlyAsGiven) {
  // No change of case: on Linux Screen.TXT and screen.txt are different files.
  ASSERT_TRUE(Save(Dir / "Mixed Case.TXT"));
  EXPECT_TRUE(std::filesystem::exists(Dir / "Mixed Case.TXT"));
  EXPECT_FALSE(std::filesystem::exists(Dir / "mixed case.txt"));
}

TEST_F(ScreenSave, ANameWithoutExtensionGetsTheLastOneEvenWhenTheBareNameExists) {
  WriteAll(Dir / "exists", "an unrelated file");
  ASSERT_TRUE(Save(Dir / "first.log"));
  ASSERT_TRUE(Save(Dir / "exists"));
  EXPECT_EQ(ReadAll(Dir / "exists"), "an unrelated file");
  EXPECT_TRUE(std::filesystem::exists(Dir / "exists.log"));
  EXPECT_EQ(Saver.SaveFileName(), Dir / "exists.log");
}

TEST_F(ScreenSave, OffersTheLastPathAndItsExtension) {
  ASSERT_TRUE(Save(Dir / "first"));  // the first save has no extension to give
  ASSERT_TRUE(Save(Dir / "second.log"));
  ASSERT_TRUE(Save(Dir / "third"));  // typed without extension: gets the last one's
  ASSERT_EQ(Host.FileRequests.size(), 3u);
  EXPECT_EQ(Host.FileRequests[0].Caption, "File Save As");
  EXPECT_EQ(Host.FileRequests[0].InitialName, "");
  EXPECT_EQ(Host.FileRequests[1].InitialName, Dir / "first");
  EXPECT_EQ(Host.FileRequests[2].InitialName, Dir / "second.log");
  EXPECT_TRUE(std::filesystem::exists(Dir / "first"));
  EXPECT_TRUE(std::filesystem::exists(Dir / "third.log"));
  EXPECT_EQ(Saver.SaveFileName(), Dir / "third.log");
}

TEST_F(ScreenSave, CancelWritesNothingAndKeepsTheLastPath) {
  ASSERT_TRUE(Save(Dir / "kept.txt"));
  Host.ExpectFileDialog(TFileDialogForm::Save, std::nullopt);
  EXPECT_FALSE(Saver.Run(Terminal, nullptr, Host, Box));
  EXPECT_EQ(Saver.SaveFileName(), Dir / "kept.txt");
  EXPECT_TRUE(Box.Shown.empty());
}

// What is not a regular file the user may write is refused at once, never opened: a FIFO would wait
// for a reader, a device would take the screen.
TEST_F(ScreenSave, FailureNamesTheFileAndTheReasonAndTheTerminalGoesOn) {
  const std::string fifo = Dir / "fifo.txt", readOnly = Dir / "read-only.txt",
                    socketPath = Dir / "socket.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  TListeningSocket socket(socketPath);
  WriteAll(readOnly, "keep");
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  struct Case {
    std::string Path;
    const char* Reason;
  };
  const std::vector<Case> cases{
      {Dir / "no such dir/screen.txt", "No such file or directory"},
      {Dir.Path.string(), "not a regular file"},
      {fifo, "not a regular file"},
      {socketPath, "not a regular file"},
      {"/dev/full", "not a regular file"},
      {"/dev/null", "not a regular file"},
      {readOnly, "read-only"},  // for root too
  };
  for (const auto& c : cases) {
    Box.Shown.clear();
    Saver = TScreenSave{};  // a first save: no extension is added to the name
    EXPECT_FALSE(WithoutHangingOn(fifo, [&] { return Save(c.Path); })) << c.Path;
    ExpectFailureBox(c.Path, c.Reason);
  }
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(ReadAll(readOnly), "keep");
  // The next save works as usual.
  Box.Shown.clear();
  EXPECT_TRUE(Save(Dir / "after.txt"));
  EXPECT_TRUE(Box.Shown.empty());
}

// A link is followed only when it is the user's own; one planted by someone else is not.
TEST_F(ScreenSave, FollowsOnlyTheUsersOwnLinks) {
  const std::string target = Dir / "target.txt", own = Dir / "own-link.txt",
                    planted = Dir / "planted-link.txt";
  WriteAll(target, "old");
  std::filesystem::create_symlink(target, own);
  const std::string expected = FilledScreen();
  ASSERT_TRUE(Save(own));
  EXPECT_TRUE(std::filesystem::is_symlink(own));
  EXPECT_EQ(ReadAll(target), expected);

  WriteAll(target, "old");
  // Planted in a shared folder by a second user of the test's own.
  std::filesystem::permissions(Dir.Path, std::filesystem::perms(01777));
  const std::string noSecondUser = testing::MakeLinkAsSecondUser(target, planted);
  if (!noSecondUser.empty()) GTEST_SKIP() << "no link of another user: " << noSecondUser;
  Box.Shown.clear();
  EXPECT_FALSE(Save(planted));
  ExpectFailureBox(planted, "another user");
  EXPECT_EQ(ReadAll(target), "old");
  EXPECT_TRUE(std::filesystem::is_symlink(planted));
}

}  // namespace
}  // namespace tavlin

namespace tavlin {
namespace {

struct TStillRequests final : TTermRequests {
  void ScrollScreenUp() override {}
  void RepaintErased() override {}
  void ScrollToCursor() override {}
};

// The ANSI emulation's screen: its rows' text in the host's encoding, trailing blanks left out, or
// the whole file in UTF-8 when the encoding lacks a character on it.
TEST(ScreenSaveCells, TheHostsEncodingOrUtf8WhereItCannotSayIt) {
  struct TCase {
    THostEncoding Encoding;
    std::string Received;
    std::string Saved;
  };
  const std::vector<TCase> cases = {
      {THostEncoding::Gbk, "\x1b[31m\xf3\x77\x88\xd2\x1b[m  x\r\n\r\nend",
       "\xf3\x77\x88\xd2  x\r\n\r\nend\r\n"},
      {THostEncoding::Big5, "\xc5\xe9", "\xc5\xe9\r\n\r\n\r\n"},
      {THostEncoding::Utf8, "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80\r\n\r\n\r\n"},
      {THostEncoding::Hz, "~{VP~}a", "~{VP~}a\r\n\r\n\r\n"},  // each line ends in ASCII
      // The line drawing's ─ has a GBK form, its ▒ none: then all of it in UTF-8.
      {THostEncoding::Gbk, "\x1b(0q\x1b(B", "\xa9\xa4\r\n\r\n\r\n"},
      {THostEncoding::Gbk, "\xd6\xd0\r\n\x1b(0a\x1b(B", "中\r\n▒\r\n\r\n"},
      {THostEncoding::Gb2312, "a\r\n\xf0\x9f", "a\r\n\xef\xbf\xbd\r\n\r\n"},  // a bad byte's box
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(HostEncodingName(c.Encoding)) + " " + c.Received);
    const auto decoder = MakeHostDecoder(c.Encoding);
    const auto encoder = MakeHostEncoder(c.Encoding);
    TStillRequests still;
    TCellTerminal screen(*decoder, still, 10, 3);
    screen.Receive(reinterpret_cast<const Byte*>(c.Received.data()), c.Received.size());
    EXPECT_EQ(ScreenFileText(screen, encoder.get()), c.Saved);
  }
}

}  // namespace
}  // namespace tavlin

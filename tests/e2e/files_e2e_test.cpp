// Screen save and File dump on what is not a regular file, and the file dialog in /proc: the terminal
// never blocks. A FIFO opened the usual way waits for its other end; Qt's own file dialog reads the
// first bytes of every file to guess its type, and /proc/kmsg gives root none, ever.
#include <sys/stat.h>

#include "tests/e2e/tavlin_session.h"

namespace tavlin::testing {
namespace {

class TFilesE2E : public TTavlinSession {
 protected:
  // The file dialog of a Screen menu item, a path typed into it, Return.
  void ChooseFile(const std::string& item, const std::string& caption, const std::string& path) {
    ChooseMenu("alt+s", item);
    ASSERT_NE(WaitDialog(caption), 0u);
    ASSERT_TRUE(Desktop.Type(path)) << Desktop.Error();
    ASSERT_TRUE(Desktop.Key("Return"));
    WaitDialogGone(caption);
  }
  // The terminal answers: Initialize Modem reaches the host.
  void ExpectTheTerminalGoesOn() {
    EXPECT_TRUE(Terminal().Running());
    const std::string before = HostRecord();
    ChooseMenu("alt+c", "i");
    EXPECT_TRUE(WaitRecordEndsWith(before + "ATZ\r")) << "the terminal did not go on";
  }
};

struct TNotAFile {
  std::string Name;
  std::string Item, Caption;  // the Screen menu's item and its file dialog
  bool Fifo;                  // a FIFO in the working folder, else a device
};

void PrintTo(const TNotAFile& c, std::ostream* os) { *os << c.Name; }

class TNotAFileE2E : public TFilesE2E, public ::testing::WithParamInterface<TNotAFile> {};

// The command's message comes at once ("File not Found!" for the dump, the save's failure for the
// save); the FIFO stays a FIFO and the terminal goes on.
TEST_P(TNotAFileE2E, GivesItsMessageAtOnceAndTheTerminalGoesOn) {
  const std::string path = GetParam().Fifo ? Dir() + "/pipe.txt" : "/dev/null";
  if (GetParam().Fifo) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  }
  ASSERT_NO_FATAL_FAILURE(ChooseFile(GetParam().Item, GetParam().Caption, path));
  const unsigned long box = WaitDialog("Message");
  ASSERT_NE(box, 0u) << "no message: the terminal blocked on " << path;
  Desktop.Shot(box, Dir() + "/message.ppm");
  ASSERT_TRUE(Desktop.Key("Return"));
  WaitDialogGone("Message");
  ExpectTheTerminalGoesOn();
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(GetParam().Fifo ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode), true);
}

INSTANTIATE_TEST_SUITE_P(Commands, TNotAFileE2E,
                         ::testing::Values(TNotAFile{"FileDumpOfAFifo", "f", "File Open", true},
                                           TNotAFile{"ScreenSaveToAFifo", "s", "File Save As", true},
                                           TNotAFile{"ScreenSaveToADevice", "s", "File Save As", false}),
                         [](const auto& info) { return info.param.Name; });

// /proc listed in the dialog (as root, /proc/kmsg is readable and never ends): the dialog answers,
// Cancel closes it, and the terminal goes on.
TEST_F(TFilesE2E, FileDialogInProcAnswers) {
  ChooseMenu("alt+s", "s");
  ASSERT_NE(WaitDialog("File Save As"), 0u);
  // A folder typed and Return: the dialog goes there; then a name that completes to kmsg.
  ASSERT_TRUE(Desktop.Type("/proc/"));
  ASSERT_TRUE(Desktop.Key("Return"));
  ASSERT_TRUE(Desktop.Key("ctrl+a"));
  ASSERT_TRUE(Desktop.Type("/proc/km"));
  Shot("dialog-in-proc");
  // Escape closes the completion's list if it is open, then the dialog.
  ASSERT_TRUE(Desktop.Key("Escape"));
  if (!Desktop.WaitWindowGone("File Save As", 2s)) {
    ASSERT_TRUE(Desktop.Key("Escape"));
  }
  WaitDialogGone("File Save As");
  ExpectTheTerminalGoesOn();
}

}  // namespace
}  // namespace tavlin::testing

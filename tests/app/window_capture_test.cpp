// Capture to File as the window runs it: the file dialog, every received byte in the file as it
// came, the writes a burst and a flood are due, the menu item's two texts, and a file that cannot
// be opened or written.
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "platform/testing/recording_event_loop.h"
#include "platform/testing/scripted_dialog_host.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono_literals;

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A capture file that records each write, and fails them once told to.
struct TWrites {
  std::vector<std::string> Done;
  bool Fail = false;
};
class TRecordingAppendFile final : public IAppendFile {
 public:
  explicit TRecordingAppendFile(TWrites& writes) : Writes(writes) {}
  bool Append(std::string_view bytes, std::string& why) override {
    if (Writes.Fail) {
      why = "No space left on device";
      return false;
    }
    Writes.Done.emplace_back(bytes);
    return true;
  }
  TWrites& Writes;
};

class CaptureTest : public WindowTest {
 protected:
  void Start(bool recordWrites = false) {
    Host.ClientRect = TRect{0, 0, 640, 480};
    TTermWindowDeps deps{Host, Comm, Clock, Box, Bell, Settings, &Dialogs, &Loop};
    if (recordWrites)
      deps.OpenCaptureFile = [this](const std::string& path, std::string&) -> std::unique_ptr<IAppendFile> {
        Opened.push_back(path);
        return std::make_unique<TRecordingAppendFile>(Writes);
      };
    Window = std::make_unique<TTermWindow>(deps, Modes, TermCaption);
    Host.Create();
    Host.Calls.clear();
  }
  void CaptureTo(const std::string& path) {
    Dialogs.ExpectFileDialog(TFileDialogForm::Save, path);
    Command(CM_CAPTURE);
  }
  std::string ItemText(int command) const {
    for (const TMenuItem& popup : Host.Menu.Popups)
      for (const TMenuItem& item : popup.Items)
        if (item.Command == command) return item.Text;
    return "(none)";
  }
  void Receive(std::string_view bytes) {
    Comm.Receive(bytes);
    Window->PollComm();
  }
  TScriptedDialogHost Dialogs;
  TRecordingEventLoop Loop;
  TWrites Writes;
  std::vector<std::string> Opened;
};

TEST_F(CaptureTest, EveryReceivedByteLandsInTheFileAsItCame) {
  Start();
  const std::string path = (Dir.Path / "session.cap").string();
  EXPECT_EQ(ItemText(CM_CAPTURE), "&Capture to File ...");
  CaptureTo(path);
  ASSERT_EQ(Dialogs.FileRequests.size(), 1u);
  EXPECT_EQ(Dialogs.FileRequests[0].Caption, FileSaveAsCaption);
  EXPECT_TRUE(Window->Capturing());
  EXPECT_EQ(ItemText(CM_CAPTURE), "Stop &Capture");
  // Every byte value, escape sequences and NULs among them, over several polls, one of them a
  // read larger than the window's read buffer and the capture's.
  std::string sent;
  for (int i = 0; i < 256; ++i) sent += static_cast<char>(i);
  sent += "\x1b[2J~{<V~}\r\n" + std::string(100000, 'x') + "\x1b[7m";
  Receive(sent.substr(0, 300));
  Receive(sent.substr(300));
  Window->PollComm();
  EXPECT_EQ(ReadAll(path), sent) << "written when the port had nothing more";
  Command(CM_CAPTURE);  // Stop Capture
  EXPECT_FALSE(Window->Capturing());
  EXPECT_EQ(ItemText(CM_CAPTURE), "&Capture to File ...");
  Receive("after");
  EXPECT_EQ(ReadAll(path), sent) << "nothing after the stop";
  EXPECT_TRUE(Box.Shown.empty());
}

TEST_F(CaptureTest, AnOldFileIsAddedToAndTheNextCaptureOffersTheLastName) {
  Start();
  const std::string path = (Dir.Path / "log.cap").string();
  std::ofstream(path) << "old ";
  CaptureTo(path);
  Receive("new");
  Command(CM_CAPTURE);
  EXPECT_EQ(ReadAll(path), "old new");
  Dialogs.ExpectFileDialog(TFileDialogForm::Save, std::nullopt);  // cancelled
  Command(CM_CAPTURE);
  ASSERT_EQ(Dialogs.FileRequests.size(), 2u);
  EXPECT_EQ(Dialogs.FileRequests[1].InitialName, path);
  EXPECT_FALSE(Window->Capturing());
}

TEST_F(CaptureTest, AFloodIsWrittenAtLeastOnceASecondAndTheRestAtTheStop) {
  Start(true);
  CaptureTo("flood.cap");
  ASSERT_EQ(Opened, std::vector<std::string>{"flood.cap"});
  // Each poll finds bytes waiting: they wait in the buffer until a second has passed.
  Receive("a");
  Clock.Time += 400ms;
  Receive("b");
  EXPECT_TRUE(Writes.Done.empty());
  Clock.Time += 700ms;
  Receive("c");
  EXPECT_EQ(Writes.Done, std::vector<std::string>{"abc"});
  Receive("d");
  Command(CM_CAPTURE);
  EXPECT_EQ(Writes.Done, (std::vector<std::string>{"abc", "d"}));
}

TEST_F(CaptureTest, AFailedWriteEndsTheCaptureWithAMessageAndTheTerminalGoesOn) {
  Start(true);
  CaptureTo("full.cap");
  Writes.Fail = true;
  Receive("lost?");
  Window->PollComm();  // drained: the write is due, and fails
  EXPECT_FALSE(Window->Capturing());
  EXPECT_EQ(ItemText(CM_CAPTURE), "&Capture to File ...");
  ASSERT_EQ(Box.Shown.size(), 1u);
  EXPECT_NE(Box.Shown[0].find("Cannot write the capture to full.cap:\nNo space left on device."),
            std::string::npos)
      << Box.Shown[0];
  EXPECT_NE(Box.Shown[0].find("The capture has stopped"), std::string::npos);
  Receive("more");
  EXPECT_EQ(Box.Shown.size(), 1u) << "told once";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(V().Lines->At(0).Text().data())), "lost?more");
}

TEST_F(CaptureTest, AFileThatCannotBeOpenedIsToldAndNoCaptureStarts) {
  Start();
  const std::string fifo = (Dir.Path / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, Dir.Path.string(), std::string("/nonexistent/dir/x.cap")}) {
    SCOPED_TRACE(path);
    Box.Shown.clear();
    CaptureTo(path);
    EXPECT_FALSE(Window->Capturing());
    EXPECT_EQ(ItemText(CM_CAPTURE), "&Capture to File ...");
    ASSERT_EQ(Box.Shown.size(), 1u);
    EXPECT_EQ(Box.Shown[0].rfind("Cannot capture to " + path + ":\n", 0), 0u) << Box.Shown[0];
  }
}

TEST_F(CaptureTest, TheWindowsEndWritesWhatTheCaptureHolds) {
  Start(true);
  CaptureTo("end.cap");
  Receive("a");
  Clock.Time += 100ms;
  Receive("b");
  Window->Destroy();
  EXPECT_EQ(Writes.Done, std::vector<std::string>{"ab"});
}

// Capture with Timestamps: each line with the local time it began, milliseconds too; a line split
// between reads has one stamp, and a plain capture after it is raw again.
TEST_F(CaptureTest, AStampedCapturePrefixesEachLineWithTheTimeItBegan) {
  Start();
  const std::string path = (Dir.Path / "stamped.log").string();
  Dialogs.ExpectFileDialog(TFileDialogForm::Save, path);
  Command(CM_CAPTURESTAMPED);
  ASSERT_TRUE(Window->Capturing());
  Receive("one\r\ntw");
  Receive("o\r\n\r\n");
  Command(CM_CAPTURE);  // Stop Capture
  const std::string stamp = R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] )";
  const std::string got = ReadAll(path);
  EXPECT_TRUE(std::regex_match(got, std::regex(stamp + "one\r\n" + stamp + "two\r\n" + stamp + "\r\n")))
      << got;
  CaptureTo(path);
  Receive("raw\n");
  Command(CM_CAPTURE);
  EXPECT_TRUE(ReadAll(path).ends_with("\r\nraw\n"));
}

TEST(CaptureStamp, IsTheLocalTimeWithMilliseconds) {
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1798881039123));
  EXPECT_EQ(LocalTimeStamp(when), "2027-01-02 09:10:39.123");
  EXPECT_EQ(LocalTimeStamp(when + std::chrono::milliseconds(877)), "2027-01-02 09:10:40.000");
  if (old)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace tavlin::testing

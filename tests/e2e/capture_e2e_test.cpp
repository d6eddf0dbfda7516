// Capture and history on the real program: the capture file compared byte for byte with what the
// host sent through the line monitor, a capture on a full file system, and the history window's
// saved text compared with the stream.
#include <sys/stat.h>

#include "tests/e2e/tavlin_session.h"
#include "tests/support/files.h"
#include "tests/support/small_tmpfs.h"

namespace tavlin::testing {
namespace {

class TCaptureE2E : public TTavlinSession {
 protected:
  // A Screen menu item whose File Save As dialog is answered with path.
  void ChooseFile(const std::string& item, const std::string& path) {
    ASSERT_NO_FATAL_FAILURE(ChooseMenu("alt+s", item));
    ASSERT_NE(WaitDialog("File Save As"), 0u);
    ASSERT_TRUE(Desktop.Type(path)) << Desktop.Error();
    ASSERT_TRUE(Desktop.Key("Return"));
    WaitDialogGone("File Save As");
  }
  // Typed into the terminal, as at the host's prompt.
  void HostCommand(const std::string& text) {
    FocusMain();
    ASSERT_TRUE(Desktop.Type(text)) << Desktop.Error();
    ASSERT_TRUE(Desktop.Key("Return"));
  }
  // The file holds size bytes (it is written when the port drains, a second at most after).
  bool WaitFileSize(const std::string& path, size_t size) {
    return WaitUntil([&] { return ReadFile(path).size() >= size; }, Patience);
  }
  std::string Replay(const std::vector<std::string>& args, const std::string& file) {
    std::vector<std::string> argv{(BinDir() / "tavlin-replay").string()};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(file);
    const TRunResult run = RunProgram(argv, {.Stdin = "/dev/null"});
    EXPECT_EQ(run.Code, 0) << run.Err;
    return run.Out;
  }
};

class TStartCaptureE2E : public TCaptureE2E {
 protected:
  void BeforeTerminal() override { TerminalArgs = {"--capture", Dir() + "/start.cap"}; }
};

// From the start: the whole stream, a flood of random bytes of every value among it, and its replay
// is the screen the window showed.
TEST_F(TStartCaptureE2E, CaptureIsEveryByteTheHostSent) {
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  ASSERT_NO_FATAL_FAILURE(HostCommand("flood 300000"));
  ASSERT_TRUE(WaitUntil([&] { return Tap.FromHostSize() > 300000; }, Patience));
  WaitHostQuiet();
  const std::string sent = Tap.FromHost();
  const std::string path = Dir() + "/start.cap";
  EXPECT_TRUE(WaitFileSize(path, sent.size()));
  const std::string captured = ReadFile(path);
  ASSERT_EQ(captured.size(), sent.size());
  EXPECT_TRUE(captured == sent) << "the capture differs from what the host sent";
  WriteFile(Dir() + "/line.bin", sent);
  EXPECT_EQ(Replay({"--json"}, path), Replay({"--json"}, Dir() + "/line.bin"));
}

// From the menu until Stop Capture: what came in between, nothing before or after.
TEST_F(TCaptureE2E, CaptureFromTheMenuHoldsWhatCameUntilStop) {
  const std::string path = Dir() + "/menu.cap";
  ASSERT_NO_FATAL_FAILURE(ChooseFile("c", path));
  const size_t from = Tap.FromHostSize();
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  ASSERT_NO_FATAL_FAILURE(HostCommand("1"));
  WaitHostQuiet();
  const size_t to = Tap.FromHostSize();
  ASSERT_NO_FATAL_FAILURE(ChooseMenu("alt+s", "c"));  // "Stop &Capture"
  ASSERT_NO_FATAL_FAILURE(HostCommand("2"));
  WaitHostQuiet();
  ASSERT_GT(Tap.FromHostSize(), to) << "the host answered after the stop";
  EXPECT_EQ(ReadFile(path), Tap.FromHost().substr(from, to - from));
}

// A full file system: the capture ends with a message, the terminal goes on.
TEST_F(TCaptureE2E, AFullDiskEndsTheCaptureWithAMessage) {
  TSmallTmpfs disk(64 * 1024);
  if (!disk.Ok()) GTEST_SKIP() << "mounting a tmpfs needs root";
  ASSERT_NO_FATAL_FAILURE(ChooseFile("c", disk.File("full.cap")));
  disk.Fill();
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  const unsigned long box = WaitDialog("Message");
  ASSERT_NE(box, 0u) << "no message for the failed write";
  Shot("capture-failed");
  ASSERT_TRUE(Desktop.Key("Return"));
  WaitDialogGone("Message");
  EXPECT_TRUE(Terminal().Running());
  const size_t before = Tap.FromHostSize();
  ASSERT_NO_FATAL_FAILURE(HostCommand("1"));
  EXPECT_TRUE(WaitUntil([&] { return Tap.FromHostSize() > before; }, Patience)) << "the terminal went on";
  EXPECT_FALSE(Desktop.WaitWindow("Message", 1s)) << "told once";
}

// What the history window saves: every line that scrolled off and the screen, in UTF-8, as the
// stream decodes in HZ on with the delimiters left out and trailing blanks removed.
TEST_F(TCaptureE2E, HistoryWindowSavesTheStreamAsUtf8) {
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  for (const char* line : {"1", "2", "3", "4", "1", "2", "3", "4", "1", "2", "3", "4"}) {
    ASSERT_NO_FATAL_FAILURE(HostCommand(line));
    WaitHostQuiet(200ms);
  }
  WaitHostQuiet();
  WriteFile(Dir() + "/line.bin", Tap.FromHost());
  // The expectation from the replay tool: the whole capture in HZ on, delimiters dropped.
  std::string expected;
  {
    const std::string replay = Replay({"--history", "--hz-on"}, Dir() + "/line.bin");
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < replay.size()) {
      const size_t end = replay.find('\n', at);
      std::string line = replay.substr(at, end - at);
      for (const char* delimiter : {"~{", "~}"})
        for (size_t p; (p = line.find(delimiter)) != std::string::npos;) line.erase(p, 2);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(line);
      at = end + 1;
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    for (const std::string& line : lines) expected += line + "\n";
  }
  ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 60) << "lines scrolled off:\n" << expected;

  ASSERT_NO_FATAL_FAILURE(ChooseMenu("alt+s", "h"));
  const unsigned long history = WaitDialog("Tavlin History");
  ASSERT_NE(history, 0u) << "no history window";
  Shot("history");
  // Tab from the text to the Save button, Space presses it.
  ASSERT_TRUE(Desktop.Key("Tab"));
  ASSERT_TRUE(Desktop.Key("space"));
  ASSERT_NE(WaitDialog("File Save As"), 0u);
  const std::string path = Dir() + "/history.txt";
  ASSERT_TRUE(Desktop.Type(path));
  ASSERT_TRUE(Desktop.Key("Return"));
  WaitDialogGone("File Save As");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(path); }, Patience));
  EXPECT_EQ(ReadFile(path), expected);
}

}  // namespace
}  // namespace tavlin::testing

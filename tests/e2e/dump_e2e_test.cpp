// A text file of 20 000 lines sent with Screen > File dump to Screen ...: far more than the transmit
// queue holds, while the host echoes every line. Every byte must reach the host, in order, and the
// window must stay live.
#include <algorithm>

#include "tests/e2e/tavlin_session.h"

namespace tavlin::testing {
namespace {

constexpr int DumpLines = 20000;

// Lines of every length from 0 to 80, CR LF ended, numbered so that a lost or doubled line shows; one
// line longer than 80 characters, whose rest is not sent. No line is one of the host's commands.
void MakeDump(std::string& file, std::string& sent) {
  const std::string filler =
      "the quick brown fox jumps over the lazy dog 0123456789 THE QUICK BROWN FOX JUMPS";
  for (int i = 0; i < DumpLines; ++i) {
    std::string line;
    if (i == 777) {
      line = "L00777 " + filler + filler;  // 100 characters and more: only the first 80 go
    } else {
      const size_t length = static_cast<size_t>(i % 81);
      char number[16];
      std::snprintf(number, sizeof number, "L%05d ", i);
      line = (std::string(number) + filler).substr(0, std::max<size_t>(length, 0));
    }
    file += line + "\r\n";
    sent += line.substr(0, 80) + "\r";
  }
}

// Where two byte strings first differ, said as a line of the dump.
std::string FirstDifference(const std::string& got, const std::string& want) {
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  const size_t line =
      static_cast<size_t>(std::count(want.begin(), want.begin() + static_cast<long>(at), '\r'));
  return "first difference at byte " + std::to_string(at) + " (line " + std::to_string(line) +
         " of the dump); got " + std::to_string(got.size()) + " bytes, want " + std::to_string(want.size()) +
         ": got \"" + got.substr(at, 40) + "\", want \"" + want.substr(at, 40) + "\"";
}

class TDumpE2E : public TTavlinSession {
 protected:
  // Screen > File dump to Screen ..., the path typed into the open form of the file dialog.
  void StartDump(const std::string& path) {
    ChooseMenu("alt+s", "f");
    ASSERT_NE(WaitDialog("File Open"), 0u);
    ASSERT_TRUE(Desktop.Type(path)) << Desktop.Error();
    ASSERT_TRUE(Desktop.Key("Return"));
    WaitDialogGone("File Open");
  }
};

TEST_F(TDumpE2E, TwentyThousandLinesReachTheHostWholeAndInOrder) {
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  std::string file, sent;
  MakeDump(file, sent);
  const std::string path = Dir() + "/dump 20000.txt";
  ASSERT_TRUE(WriteFile(path, file));
  const std::string before = HostRecord();
  const size_t echoedBefore = Tap.FromHostSize();
  // A line of about 300 000 bytes a second: the dump fills the transmit queue and waits for room for
  // some seconds, so the progress box comes up while the echo is shown.
  Tap.SetSpeedToHost(300000);
  ASSERT_NO_FATAL_FAILURE(StartDump(path));

  const auto start = TClock::now();
  bool sawProgress = false, stalled = false;
  int shots = 0, changes = 0;
  std::vector<TRgb> lastPicture;
  auto lastShot = start, lastGrowth = start;
  size_t lastSize = 0;
  WaitUntil(
      [&] {
        const size_t size = HostRecord().size();
        if (size >= before.size() + sent.size()) return true;
        if (size != lastSize) lastSize = size, lastGrowth = TClock::now();
        // A dump that lost bytes never completes: give up once nothing has come for a while.
        if (TClock::now() - lastGrowth > 5s) return stalled = true;
        sawProgress = sawProgress || Desktop.FindWindow("File dump");
        if (TClock::now() - lastShot >= 300ms) {
          lastShot = TClock::now();
          const TImage shot = Desktop.Shot(Main, Dir() + "/during-dump.ppm");
          if (shots++ > 0 && shot.Pixels != lastPicture) ++changes;
          lastPicture = shot.Pixels;
        }
        return false;
      },
      3 * Patience, 50ms);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start);
  std::cerr << "The dump of " << sent.size() << " bytes took " << took.count() << " ms; " << shots
            << " screenshots, " << changes << " changes, progress box " << (sawProgress ? "seen" : "not seen")
            << "\n";
  const std::string record = HostRecord();
  const bool complete = record.size() >= before.size() + sent.size();
  ASSERT_TRUE(complete) << (stalled ? "the dump stalled: " : "") << "the host got "
                        << record.size() - before.size() << " of " << sent.size() << " bytes; "
                        << FirstDifference(record.substr(before.size()), sent);
  ASSERT_EQ(record.substr(0, before.size()), before);
  const std::string dumped = record.substr(before.size());
  EXPECT_TRUE(dumped == sent) << FirstDifference(dumped, sent);
  EXPECT_GT(Tap.FromHostSize(), echoedBefore + sent.size()) << "the host's echo did not come back";
  EXPECT_TRUE(sawProgress) << "no progress box during a dump of " << took.count() << " ms";
  EXPECT_GT(changes, 0) << "the window did not change while the echo came in";
  ASSERT_FALSE(HasFailure());

  // The last line's echo is on the screen, and the window is live: a typed line reaches the host.
  WaitPicture("after-dump", {}, [&](const TScreenModel& model, const TImage&) {
    for (const auto& line : model.Lines)
      if (line.Text.find("L19999 ") != std::string::npos) return std::vector<std::string>{};
    return std::vector<std::string>{"the echo of the last line is not on the screen"};
  });
  WaitDialogGone("File dump");
  FocusMain();
  ASSERT_TRUE(Desktop.Type("m"));
  ASSERT_TRUE(Desktop.Key("Return"));
  ASSERT_TRUE(WaitRecordEndsWith("m\r")) << "typing after the dump did not reach the host";
}

TEST_F(TDumpE2E, CancelInTheProgressBoxStopsTheDumpWithWhatWasSentInOrder) {
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  std::string file, sent;
  MakeDump(file, sent);
  const std::string path = Dir() + "/dump 20000.txt";
  ASSERT_TRUE(WriteFile(path, file));
  const std::string before = HostRecord();
  Tap.SetSpeedToHost(50000);  // some twenty seconds for the whole file
  ASSERT_NO_FATAL_FAILURE(StartDump(path));

  const unsigned long box = WaitDialog("File dump");
  ASSERT_NE(box, 0u);
  ASSERT_TRUE(Desktop.Focus(box)) << Desktop.Error();
  ASSERT_TRUE(Desktop.Key("Escape"));
  WaitDialogGone("File dump");
  // Once the queue has drained nothing more comes.
  Tap.SetSpeedToHost(0);
  size_t last = 0;
  auto since = TClock::now();
  ASSERT_TRUE(WaitUntil(
      [&] {
        const size_t now = HostRecord().size();
        if (now != last) last = now, since = TClock::now();
        return TClock::now() - since >= 700ms;
      },
      Patience));
  const std::string dumped = HostRecord().substr(before.size());
  EXPECT_LT(dumped.size(), sent.size()) << "the dump ran to its end";
  EXPECT_GT(dumped.size(), 0u);
  EXPECT_EQ(dumped, sent.substr(0, dumped.size())) << FirstDifference(dumped, sent);

  // The terminal goes on.
  FocusMain();
  ASSERT_TRUE(Desktop.Type("m"));
  ASSERT_TRUE(Desktop.Key("Return"));
  EXPECT_TRUE(WaitRecordEndsWith("m\r")) << "typing after the cancel did not reach the host";
}

// A text file with the line ends of Linux, of DOS or of old Macs: every line reaches the host as its
// text and CR, byte for byte, the line of 100 characters cut at 80.
class TLineEndsE2E : public TDumpE2E, public ::testing::WithParamInterface<const char*> {};

TEST_P(TLineEndsE2E, EveryLineReachesTheHostWithItsCr) {
  ASSERT_NO_FATAL_FAILURE(Dial("5551843"));
  const std::string lineEnd = GetParam();
  std::string file, sent;
  for (int i = 0; i < 3000; ++i) {
    std::string line = "line " + std::to_string(i) + " " + std::string(static_cast<size_t>(i % 60), 'x');
    if (i == 1000) line = std::string(100, 'L');
    file += line + lineEnd;
    sent += line.substr(0, 80) + "\r";
  }
  const std::string path = Dir() + "/lines.txt";
  ASSERT_TRUE(WriteFile(path, file));
  const std::string before = HostRecord();
  ASSERT_NO_FATAL_FAILURE(StartDump(path));
  ASSERT_TRUE(WaitRecordSize(before.size() + sent.size()))
      << "the host got " << HostRecord().size() - before.size() << " of " << sent.size() << " bytes";
  WaitHostQuiet();
  const std::string dumped = HostRecord().substr(before.size());
  EXPECT_TRUE(dumped == sent) << FirstDifference(dumped, sent);
}

INSTANTIATE_TEST_SUITE_P(Files, TLineEndsE2E, ::testing::Values("\n", "\r\n", "\r"), [](const auto& info) {
  const std::string end = info.param;
  return end == "\n" ? std::string("Lf") : end == "\r" ? std::string("Cr") : std::string("CrLf");
});

}  // namespace
}  // namespace tavlin::testing

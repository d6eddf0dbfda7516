// Command 114: the line reader's rules byte for byte, the dialog and its message, a dump that
// waits for room in the transmit queue instead of losing lines, and its progress box.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "files/file_dump.h"
#include "platform/testing/in_memory_comm.h"
#include "platform/testing/scripted_dialog_host.h"
#include "tests/files/files_fixture.h"

namespace tavlin {
namespace {

using namespace std::chrono_literals;

class FileDump : public ::testing::Test {
 protected:
  void SetUp() override {
    Port.Open();
    CommId = Port.PortId();
    ASSERT_GE(CommId, 0);
    // A clock that moves 1 ms each time it is read: no test waits for real time.
    Hooks.Now = [this] { return std::chrono::steady_clock::time_point{} + (++Ticks) * 1ms; };
    Hooks.Pump = [this](std::optional<std::chrono::milliseconds>) {
      ++Pumps;
      Comm.PumpTransmit(CommId);
    };
  }
  // Dumps a file holding bytes through the open form of the dialog.
  TDumpOutcome Dump(const std::string& bytes) {
    WriteAll(Dir / "send.txt", bytes);
    Host.ExpectFileDialog(TFileDialogForm::Open, Dir / "send.txt");
    return RunFileDump(Host, Box, Port, Hooks);
  }
  // Lets the line take what is still queued.
  std::string Delivered() {
    while (!Comm.Pending.empty()) Comm.PumpTransmit(CommId);
    return Comm.Written;
  }

  TInMemoryComm Comm;
  TTermSettings Settings;  // Com1
  TPortLink Port{Comm, Settings};
  int16_t CommId = NoPort;  // the port's id, for the driver's pumps
  TScriptedDialogHost Host;
  TRecordingBox Box;
  TDumpHooks Hooks;
  TTempDir Dir;
  // Milliseconds of the made-up clock. Each reading adds one, and a test may add more to stand for
  // sleep.
  int64_t Ticks = 0;
  int Pumps = 0;
};

// A line ends at CR, LF or CR LF, and its text goes out followed by one CR. In "a\r\r\nb" the
// first CR ends "a" and the CR LF ends an empty line, which gives "a\r\rb\r". After 80 characters
// or a NUL the rest of the line is skipped, but a Ctrl-Z there still ends the file.
TEST_F(FileDump, LinesAreSentAsTheirTextAndCrAlone) {
  // The cut-off part is made of another letter, so a byte leaking from it would show as 'c'. In
  // the table, strings with a NUL carry their length because the constructor would otherwise stop
  // at it, and one literal is split after \x1a because the letters a, b, c would be read as hex
  // digits.
  const std::string l80(80, 'a'), l100 = std::string(80, 'b') + std::string(20, 'c');
  struct Case {
    const char* What;
    std::string File;
    std::string Sent;
  };
  // clang-format off
  const std::vector<Case> cases{
      {"CR LF lines", "one\r\ntwo\r\n", "one\rtwo\r"},
      {"empty line", "\r\n", "\r"},
      {"empty lines among others", "a\r\n\r\n\r\nb\r\n", "a\r\r\rb\r"},
      {"last line without CR", "one\r\nlast", "one\rlast\r"},
      {"lone CR", "a\rb\r", "a\rb\r"},
      {"CR CR LF", "a\r\r\nb", "a\r\rb\r"},
      {"LF lines (a Linux text file)", "one\ntwo\n\nthree", "one\rtwo\r\rthree\r"},
      {"lone LF among CR LF", "a\nb\r\n", "a\rb\r"},
      {"LF before CR is two line ends", "a\n\rb", "a\r\rb\r"},
      {"CR LF LF", "a\r\n\nb", "a\r\rb\r"},
      {"line of 80", l80 + "\r\nnext\r\n", l80 + "\rnext\r"},
      {"line of 100 cut at 80", l100 + "\r\nnext\r\n", std::string(80, 'b') + "\rnext\r"},
      {"LF line of 100 cut at 80", l100 + "\nnext\n", std::string(80, 'b') + "\rnext\r"},
      {"NUL ends what is sent", std::string("ab\0cd\r\nef\r\n", 11), "ab\ref\r"},
      {"NUL first", std::string("\0x\r\n", 4), "\r"},
      {"Ctrl-Z ends the file", "one\r\ntwo\x1athree\r\n", "one\rtwo\r"},
      {"Ctrl-Z at a line start", "one\r\n\x1atwo\r\n", "one\r"},
      {"Ctrl-Z in the skipped part", l100 + "\x1amore\r\n", std::string(80, 'b') + "\r"},
      {"Ctrl-Z in an LF file", "one\ntwo\x1a\nthree\n", "one\rtwo\r"},
      {"NUL in an LF line", std::string("ab\0cd\nef\n", 9), "ab\ref\r"},
      {"Ctrl-Z first", "\x1a" "abc\r\n", ""},
      {"empty file", "", ""},
      {"8-bit bytes pass", "\xb0\xa1~{\r\n", "\xb0\xa1~{\r"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The port is shared by the cases, so what the previous one sent must go first.
    Comm.Written.clear();
    EXPECT_EQ(Dump(c.File), TDumpOutcome::Completed) << c.What;
    EXPECT_EQ(Delivered(), c.Sent) << c.What;
  }
  // Even the empty file counts as a completed dump and brings up no message.
  EXPECT_TRUE(Box.Shown.empty());
}

TEST_F(FileDump, OpenFormWithTheTxtPattern) {
  Dump("x\r\n");
  ASSERT_EQ(Host.FileRequests.size(), 1u);
  EXPECT_EQ(Host.FileRequests[0].Caption, "File Open");
  EXPECT_EQ(Host.FileRequests[0].Pattern, "*.txt");
}

TEST_F(FileDump, CancelledDialogSendsNothing) {
  Host.ExpectFileDialog(TFileDialogForm::Open, std::nullopt);
  EXPECT_EQ(RunFileDump(Host, Box, Port, Hooks), TDumpOutcome::NotStarted);
  EXPECT_TRUE(Comm.Written.empty());
  EXPECT_TRUE(Box.Shown.empty());
}

TEST_F(FileDump, ANameWithoutExtensionGetsTxtEvenWhenTheBareNameExists) {
  WriteAll(Dir / "notes.txt", "typed\r\n");
  WriteAll(Dir / "notes", "an unrelated file\r\n");
  WriteAll(Dir / "README", "no extension\r\n");
  WriteAll(Dir / "Upper.TXT", "case\r\n");
  struct Case {
    std::string Answer;
    TDumpOutcome Outcome;
    std::string Sent;
  };
  for (const auto& c : std::vector<Case>{{Dir / "notes", TDumpOutcome::Completed, "typed\r"},
                                         {Dir / "README", TDumpOutcome::NotFound, ""},  // README.txt
                                         {Dir / "Upper.TXT", TDumpOutcome::Completed, "case\r"}}) {
    Comm.Written.clear();
    Host.ExpectFileDialog(TFileDialogForm::Open, c.Answer);
    EXPECT_EQ(RunFileDump(Host, Box, Port, Hooks), c.Outcome) << c.Answer;
    EXPECT_EQ(Delivered(), c.Sent) << c.Answer;
  }
}

TEST_F(FileDump, AnythingButARegularFileGivesFileNotFoundAtOnce) {
  std::filesystem::create_directory(Dir / "folder.txt");
  const std::string fifo = Dir / "fifo.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string socketPath = Dir / "socket.txt";
  TListeningSocket socket(socketPath);
  for (const std::string& answer : {Dir / "missing.txt", Dir / "missing", Dir / "folder.txt", fifo,
                                    socketPath, std::string("/dev/zero"), std::string("/dev/null")}) {
    Box.Shown.clear();
    Host.ExpectFileDialog(TFileDialogForm::Open, answer);
    const TDumpOutcome outcome = WithoutHangingOn(fifo, [&] { return RunFileDump(Host, Box, Port, Hooks); });
    EXPECT_EQ(outcome, TDumpOutcome::NotFound) << answer;
    ASSERT_EQ(Box.Shown.size(), 1u) << answer;
    EXPECT_EQ(Box.Shown[0].Text, "File not Found!");
    EXPECT_EQ(Box.Shown[0].Caption, "Message");
    EXPECT_EQ(Box.Shown[0].Flags, MB_OK | MB_ICONEXCLAMATION);
  }
  EXPECT_TRUE(Comm.Written.empty());
}

TEST_F(FileDump, WithoutAPortTheFileIsReadToItsEnd) {
  Port.Close();
  CommId = NoPort;
  EXPECT_EQ(Dump("a\r\nb\r\n"), TDumpOutcome::Completed);
  EXPECT_TRUE(Comm.Written.empty());
}

// Compares long byte strings without printing them whole.
::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
  if (got == want) return ::testing::AssertionSuccess();
  // If one string is the beginning of the other, the position is the length of the shorter: "ab"
  // against "abc" differs at byte 2.
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return ::testing::AssertionFailure()
         << "got " << got.size() << " bytes, want " << want.size() << "; first difference at byte " << at;
}

// 20 000 numbered lines of at most 80 characters: far more than the 4096-byte queue holds.
std::string BigFile(std::string& sent) {
  // Builds two texts side by side: the file with CR LF, and what the line should carry, with CR
  // alone.
  std::string file;
  sent.clear();
  for (int i = 0; i < 20000; ++i) {
    // The number makes a lost or repeated line visible, and the changing count of dots makes lines
    // meet the end of the queue at different places. The longest has 10 + 10 + 49 = 69 characters,
    // so the cut at 80 plays no part.
    const std::string line =
        "line " + std::to_string(i) + " ~{<V:C~} " + std::string(static_cast<size_t>(i % 50), '.');
    file += line + "\r\n";
    sent += line + "\r";
  }
  return file;
}

// A line that fits the queue as a whole waits until there is room for it. With a capacity of 50
// the longest lines, 70 bytes with their CR, can never fit and must go in pieces. Draining one
// byte per pump tests the longest waiting.
TEST_F(FileDump, FileLargerThanTheTransmitQueueArrivesWhole) {
  struct Case {
    std::size_t Capacity;
    std::size_t DrainPerPump;
  };
  // Queue sizes down to one smaller than a line, which then goes out in parts.
  for (const Case c : {Case{4096, 700}, Case{4096, 1}, Case{50, 13}}) {
    Comm.Written.clear();
    Comm.Pending.clear();
    Comm.HoldTransmit = true;
    Comm.TxCapacity = c.Capacity;
    Comm.DrainPerPump = c.DrainPerPump;
    Pumps = 0;
    std::string sent;
    EXPECT_EQ(Dump(BigFile(sent)), TDumpOutcome::Completed);
    // Without this check the test could pass with a queue that had not filled up.
    EXPECT_GT(Pumps, 0) << "it waited for room";
    EXPECT_LE(Comm.Pending.size(), c.Capacity);
    EXPECT_TRUE(SameBytes(Delivered(), sent)) << "capacity " << c.Capacity;
  }
}

TEST_F(FileDump, PortClosedDuringTheDumpIsNoticed) {
  Comm.HoldTransmit = true;
  Comm.TxCapacity = 100;
  Comm.DrainPerPump = 0;  // nothing drains: the dump waits
  Hooks.Pump = [this](std::optional<std::chrono::milliseconds>) {
    Port.Close();
    CommId = NoPort;
  };
  std::string sent;
  EXPECT_EQ(Dump(BigFile(sent)), TDumpOutcome::Completed);
  // The whole lines that fitted before the close.
  EXPECT_GT(Comm.Written.size(), 0u);
  EXPECT_LE(Comm.Written.size(), 100u);
  EXPECT_EQ(Comm.Written, sent.substr(0, Comm.Written.size()));
  EXPECT_EQ(Comm.Written.back(), '\r');
}

TEST_F(FileDump, LongDumpShowsProgressAfterASecondAndClosesIt) {
  Comm.HoldTransmit = true;
  Comm.DrainPerPump = 200;
  std::string sent;
  const std::string file = BigFile(sent);
  EXPECT_EQ(Dump(file), TDumpOutcome::Completed);
  ASSERT_EQ(Host.Progress.size(), 1u);
  const auto& p = Host.Progress[0];
  EXPECT_EQ(p.Caption, "File dump");
  // Progress is measured in bytes of the file, LFs included, so the total is larger than the
  // number of bytes sent.
  EXPECT_EQ(p.Total, file.size());
  EXPECT_NE(p.Label.find("send.txt"), std::string::npos);
  ASSERT_FALSE(p.Values.empty());
  // The values may repeat but must not go back, and the last may not pass the total.
  EXPECT_TRUE(std::is_sorted(p.Values.begin(), p.Values.end()));
  EXPECT_LE(p.Values.back(), file.size());
  EXPECT_FALSE(p.Open);
  EXPECT_TRUE(SameBytes(Delivered(), sent));
}

// The line takes nothing and no event comes: the window's pump would sleep for ever unless the dump
// says how long it may. Here the pump "sleeps" by moving the clock on by what it is allowed, and a
// sleep without a limit before the box is open stands for the hang.
TEST_F(FileDump, ProgressBoxOpensOneSecondAfterTheStartWhileTheLineTakesNothing) {
  Comm.HoldTransmit = true;
  Comm.TxCapacity = 100;
  Comm.DrainPerPump = 0;
  // -1 means that the box has not opened yet; the callback stores the clock at that moment.
  int64_t openedAt = -1;
  Host.OnProgressOpened = [&] { openedAt = Ticks; };
  int unlimitedSleeps = 0;
  Hooks.Pump = [&](std::optional<std::chrono::milliseconds> longest) {
    // No value means a sleep without limit. That is allowed once the box is open, since just the
    // user can end the wait then, and the cancel here plays that part.
    if (!longest) {
      if (openedAt < 0) ++unlimitedSleeps;
      Host.CancelProgressAfter(0);  // the user gives up: the test ends
      return;
    }
    Ticks += longest->count();
  };
  // Lines of nine characters and CR: ten fill the queue, the eleventh is read and waits.
  std::string file, tenLines;
  // A line is 11 bytes in the file and 10 on the line, so the 100-byte queue is full after ten.
  for (int i = 0; i < 1000; ++i) file += "123456789\r\n";
  for (int i = 0; i < 10; ++i) tenLines += "123456789\r";
  EXPECT_EQ(Dump(file), TDumpOutcome::Cancelled);
  EXPECT_EQ(unlimitedSleeps, 0) << "the dump slept without a limit before its progress box opened";
  ASSERT_EQ(Host.Progress.size(), 1u);
  EXPECT_GE(openedAt, 1000) << "the box opened before a second had passed";
  // Reading the clock also moves it, so the box cannot be expected at exactly 1000; ten
  // milliseconds are left for those readings.
  EXPECT_LE(openedAt, 1010) << "the box opened late";
  EXPECT_EQ(Host.Progress[0].Total, file.size());
  ASSERT_FALSE(Host.Progress[0].Values.empty());
  // Eleven lines of 11 bytes make 121: ten are queued and the eleventh has been read but not sent.
  EXPECT_EQ(Host.Progress[0].Values.front(), 11u * 11u) << "the first value is what was read when it opened";
  // None of the eleventh line had gone out, so cancelling leaves it out entirely rather than
  // finishing it.
  EXPECT_EQ(Comm.Written, tenLines);
}

TEST_F(FileDump, ShortDumpShowsNoProgress) {
  Dump("short\r\n");
  EXPECT_TRUE(Host.Progress.empty());
}

// Cancel in the progress box: the line being sent is finished with its CR, nothing after it goes.
TEST_F(FileDump, CancelStopsAtTheEndOfTheLineBeingSent) {
  struct Case {
    const char* What;
    std::size_t Capacity;
    std::size_t DrainPerPump;
  };
  // The small queue matters most here: a line longer than 50 bytes may be half sent when the
  // cancel comes, and its rest must still follow.
  for (const Case c : {Case{"whole lines into a large queue", 4096, 200},
                       Case{"lines in parts into a small queue", 50, 13}}) {
    Comm.Written.clear();
    Comm.Pending.clear();
    Comm.HoldTransmit = true;
    Comm.TxCapacity = c.Capacity;
    Comm.DrainPerPump = c.DrainPerPump;
    // Earlier boxes are dropped so that the count of one below applies to this case.
    Host.Progress.clear();
    Host.CancelProgressAfter(3);
    std::string sent;
    EXPECT_EQ(Dump(BigFile(sent)), TDumpOutcome::Cancelled) << c.What;
    const std::string delivered = Delivered();
    // Proves that the cancel took effect; a dump that ignored it would have sent the whole file.
    EXPECT_LT(delivered.size(), sent.size()) << c.What;
    ASSERT_FALSE(delivered.empty()) << c.What;
    EXPECT_EQ(delivered.back(), '\r') << c.What << ": a half line was left";
    EXPECT_TRUE(SameBytes(delivered, sent.substr(0, delivered.size())))
        << c.What << ": not the file's beginning";
    ASSERT_EQ(Host.Progress.size(), 1u) << c.What;
    EXPECT_FALSE(Host.Progress[0].Open) << c.What;
  }
}

// A queue shorter than any line: every line goes out in parts, so the cancel comes while one is
// half sent. The dump finishes that line, with its CR, and sends nothing after it.
TEST_F(FileDump, CancelDuringAHalfSentLineFinishesThatLineFirst) {
  Comm.HoldTransmit = true;
  Comm.TxCapacity = 20;
  Comm.DrainPerPump = 7;
  std::string file, sent;
  for (int i = 0; i < 2000; ++i) {
    const std::string number = std::to_string(i);
    const std::string line = number + std::string(60 - number.size(), '=') + "~{<V:C~}";
    file += line + "\r\n";
    sent += line + "\r";
  }
  Host.CancelProgressAfter(3);
  // What the queue had taken when the dump first saw the cancel: the pump after the third update.
  std::optional<std::string> atCancel;
  Hooks.Pump = [&](std::optional<std::chrono::milliseconds>) {
    if (!atCancel && !Host.Progress.empty() && Host.Progress[0].Values.size() >= 3)
      atCancel = Comm.Written + Comm.Pending;
    Comm.PumpTransmit(CommId);
  };
  EXPECT_EQ(Dump(file), TDumpOutcome::Cancelled);
  ASSERT_TRUE(atCancel) << "the cancel was never seen";
  ASSERT_FALSE(atCancel->empty());
  EXPECT_NE(atCancel->back(), '\r') << "the cancel did not come in the middle of a line";
  const std::string delivered = Delivered();
  EXPECT_GT(delivered.size(), atCancel->size()) << "the half-sent line was not finished";
  ASSERT_FALSE(delivered.empty());
  EXPECT_EQ(delivered.back(), '\r') << "a half line was left";
  EXPECT_EQ(delivered.size() - atCancel->size(), sent.find('\r', atCancel->size()) + 1 - atCancel->size())
      << "more than the rest of the line went after the cancel";
  EXPECT_TRUE(SameBytes(delivered, sent.substr(0, delivered.size())));
}

TEST_F(FileDump, QuittingStopsTheDumpBeforeItsNextLine) {
  Comm.HoldTransmit = true;
  Comm.DrainPerPump = 200;
  bool quitting = false;
  Hooks.Pump = [&](std::optional<std::chrono::milliseconds>) {
    Comm.PumpTransmit(CommId);
    // The fifth pump brings the quit while the dump is waiting for room. The count must stay at
    // five, so the dump has to ask StopRequested after a pump and before the next one.
    if (++Pumps == 5) quitting = true;
  };
  Hooks.StopRequested = [&] { return quitting; };
  std::string sent;
  EXPECT_EQ(Dump(BigFile(sent)), TDumpOutcome::Stopped);
  const std::size_t atStop = Comm.Written.size();
  EXPECT_LT(atStop, sent.size());
  EXPECT_EQ(Pumps, 5) << "no event handled after the stop";
}

TEST_F(FileDump, StepsOneLineAtATimeAndWaitsWhenTheQueueIsFull) {
  Comm.HoldTransmit = true;
  Comm.TxCapacity = 10;
  Comm.DrainPerPump = 0;
  WriteAll(Dir / "steps.txt", "12345678\r\nabc\r\n");
  TFileDump dump;
  ASSERT_TRUE(dump.Open(Dir / "steps.txt"));
  EXPECT_EQ(dump.FileSize(), 15u);
  EXPECT_EQ(dump.Step(Port), TFileDump::TStep::Sent);     // 9 bytes in the queue
  EXPECT_EQ(dump.Step(Port), TFileDump::TStep::Waiting);  // room for 1 of "abc\r": it waits whole
  EXPECT_EQ(Comm.Written, "12345678\r");
  EXPECT_FALSE(dump.InLine());
  EXPECT_EQ(dump.Step(Port), TFileDump::TStep::Waiting);  // no room: nothing lost
  Comm.DrainPerPump = SIZE_MAX;
  Comm.PumpTransmit(CommId);
  EXPECT_EQ(dump.Step(Port), TFileDump::TStep::Sent);
  EXPECT_EQ(dump.Step(Port), TFileDump::TStep::Finished);
  EXPECT_EQ(Comm.Written, "12345678\rabc\r");
  EXPECT_EQ(dump.BytesRead(), 15u);
}

}  // namespace
}  // namespace tavlin

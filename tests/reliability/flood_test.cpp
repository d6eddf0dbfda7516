// Floods and loss with the real terminal on a private X server: random bytes from the host at full
// speed while keys are typed, numbered lines while the user types, resizes the window, keeps a
// dialog or a menu open, and a long File dump to a host that reads slowly. These tests hold the program to
// correctness with generous bounds (no crash, every byte, bounded memory); the budgets (a key within a
// quarter of a second, 100 MiB) are measured by bench/reliability.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

#include "tests/support/desktop.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"
#include "tests/support/pty.h"
#include "tests/support/screen_model.h"
#include "tests/support/tavlin_run.h"

namespace tavlin::testing {
namespace {

// The 60 screen lines that tavlin-replay computes for a byte stream, as a screen save writes them.
std::string ReplayedScreen(const TTempDir& tmp, const std::string& stream) {
  TScreenModel model;
  std::string error;
  EXPECT_TRUE(Replay(BinDir() / "tavlin-replay", tmp / "stream.bin", stream, {}, model, error)) << error;
  return model.SavedForm();
}

class Floods : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!X.Start()) GTEST_SKIP() << "no Xvfb: " << X.Error();
    ASSERT_TRUE(Pty.Ok());
    Work = Tmp.Sub("work");
    Tavlin = std::make_unique<TTavlinRun>(X, Work, Pty.SlavePath());
    ASSERT_TRUE(Pty.WaitFor("ATZ\r", milliseconds(20000))) << Tavlin->Errors();
    ASSERT_TRUE(Tavlin->WaitMainWindow());
    Pty.ClearReceived();
  }
  void TearDown() override {
    if (Tavlin) {
      EXPECT_EQ(Tavlin->Quit(milliseconds(60000)), 0) << Tavlin->Errors();
    }
  }

  TDesktop X;
  TTempDir Tmp{"floods"};
  TPty Pty;
  fs::path Work;
  std::unique_ptr<TTavlinRun> Tavlin;
};

TEST_F(Floods, RandomBytesAtFullSpeedKeysStillReachTheHostAndMemoryStaysBounded) {
  // 16 MiB here; bench/reliability measures the full 100 MiB.
  constexpr std::size_t MiB = 1 << 20, Total = 16;
  TFloodWriter flood(Pty.MasterFd(), RandomBytes(MiB, 7), Total);
  std::vector<double> latencies;
  for (int key = 0; !flood.Done && key < 40; ++key) {
    std::this_thread::sleep_for(milliseconds(150));
    const std::size_t before = Pty.Received().size();
    const auto t0 = TClock::now();
    X.Key("k");
    // Nothing else comes back from the terminal: what arrived since the start are the keys.
    ASSERT_TRUE(Pty.WaitFor(std::string(before + 1, 'k'), milliseconds(10000)))
        << "key " << key << " never reached the host";
    latencies.push_back(std::chrono::duration<double>(TClock::now() - t0).count());
  }
  while (!flood.Done) std::this_thread::sleep_for(milliseconds(20));
  ASSERT_TRUE(Tavlin->Process().Running()) << "no crash";
  const long peak = Tavlin->Process().PeakRssKiB();
  EXPECT_LT(peak, 400 * 1024) << "peak RSS " << peak << " KiB";
  ASSERT_FALSE(latencies.empty());
  std::sort(latencies.begin(), latencies.end());
  std::printf("[ figures  ] %zu MiB flood: peak RSS %ld KiB; %zu keys, median %.0f ms, worst %.0f ms\n",
              Total, peak, latencies.size(), 1000 * latencies[latencies.size() / 2], 1000 * latencies.back());
}

// Numbered lines: autowrap on and 8-character numbers, ten to a row, with no line ends, so that a byte
// lost or doubled anywhere moves every later character and the final screen shows it. The last
// token is a marker.
std::string NumberedLines(std::size_t bytes) {
  std::string stream = "\x1b[7h";
  stream.reserve(bytes + 32);
  for (int i = 0; stream.size() + 8 <= bytes; ++i) {
    char token[16];
    std::snprintf(token, sizeof token, "%07d ", i);
    stream += token;
  }
  return stream + "<END OF STREAM>!";
}

// What the user does while the host floods the line.
enum class TMeanwhile { Typing, Resizing, DialogOpen, MenuHeldOpen };

struct TFloodCase {
  TMeanwhile Meanwhile;
  std::size_t Bytes;
};

class FloodOfNumberedLines : public Floods, public ::testing::WithParamInterface<TFloodCase> {};

// Whatever the window is busy with, the screen ends as tavlin-replay computes it from the whole
// stream: no byte is dropped. (A queue that is full stops the reading, and the host waits.)
TEST_P(FloodOfNumberedLines, TheScreenIsTheReplayOfTheWholeStream) {
  const TFloodCase c = GetParam();
  const std::string stream = NumberedLines(c.Bytes);
  const std::string expected = ReplayedScreen(Tmp, stream);
  ASSERT_NE(expected.find("STREAM>!"), std::string::npos);
  const std::optional<unsigned long> window = Tavlin->WaitMainWindow();
  ASSERT_TRUE(window);

  std::string typed;
  if (c.Meanwhile == TMeanwhile::DialogOpen) {
    X.Key("alt+h");
    X.Key("a");
    ASSERT_TRUE(X.WaitWindow("About Tavlin", milliseconds(10000)));
  }
  if (c.Meanwhile == TMeanwhile::MenuHeldOpen) X.Key("alt+c");
  // Typing and resizing start before the flood and go on past its end, so they overlap it all.
  int step = 0;
  auto act = [&] {
    if (c.Meanwhile == TMeanwhile::Typing) {
      const std::string keys = "typing" + std::string(1, static_cast<char>('a' + step % 26)) + "fast";
      X.Xdo({"type", "--delay", "1", keys});
      typed += keys;
      Pty.Drain(milliseconds(1));
    } else {
      const int w = 400 + (step % 5) * 90, h = 250 + (step % 4) * 110;
      X.Xdo({"windowsize", std::to_string(*window), std::to_string(w), std::to_string(h)});
    }
    ++step;
  };
  const bool busy = c.Meanwhile == TMeanwhile::Typing || c.Meanwhile == TMeanwhile::Resizing;
  for (int i = 0; busy && i < 3; ++i) act();
  const auto start = TClock::now();
  TFloodWriter flood(Pty.MasterFd(), stream, 1);
  switch (c.Meanwhile) {
    case TMeanwhile::Typing:
    case TMeanwhile::Resizing:
      while (!flood.Done) act();
      for (int i = 0; i < 3; ++i) act();
      break;
    case TMeanwhile::DialogOpen:
      std::this_thread::sleep_for(milliseconds(10000));
      ASSERT_TRUE(X.WaitWindow("About Tavlin", milliseconds(100))) << "the dialog stayed open throughout";
      X.Key("Return");
      ASSERT_TRUE(X.WaitWindowGone("About Tavlin", milliseconds(10000)));
      Tavlin->WaitMainWindow();
      break;
    case TMeanwhile::MenuHeldOpen:
      std::this_thread::sleep_for(milliseconds(3000));
      X.Key("Escape");
      Tavlin->WaitMainWindow();
      break;
  }
  while (!flood.Done) std::this_thread::sleep_for(milliseconds(10));
  const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
  ASSERT_TRUE(Pty.WaitAllRead(milliseconds(60000))) << Pty.NotYetRead() << " bytes never read";
  EXPECT_EQ(Tavlin->SaveScreen(Tmp / "screen.txt"), expected);
  if (!typed.empty()) {
    ASSERT_TRUE(Pty.WaitFor(typed, milliseconds(10000)));
    EXPECT_EQ(Pty.Received(), typed) << "every key reached the host, in order";
  }
  std::printf("[ figures  ] %zu bytes of numbered lines in %.1f s (%.1f MiB/s)\n", stream.size(), seconds,
              static_cast<double>(stream.size()) / seconds / (1 << 20));
}

INSTANTIATE_TEST_SUITE_P(Meanwhile, FloodOfNumberedLines,
                         ::testing::Values(TFloodCase{TMeanwhile::Typing, 20u << 20},
                                           TFloodCase{TMeanwhile::Resizing, 20u << 20},
                                           TFloodCase{TMeanwhile::DialogOpen, 4u << 20},
                                           TFloodCase{TMeanwhile::MenuHeldOpen, 4u << 20}),
                         [](const auto& info) {
                           switch (info.param.Meanwhile) {
                             case TMeanwhile::Typing: return "WhileTyping";
                             case TMeanwhile::Resizing: return "WhileResizing";
                             case TMeanwhile::DialogOpen: return "WhileADialogIsOpenTenSeconds";
                             default: return "WhileAMenuIsHeldOpen";
                           }
                         });

// A host that reads about a MiB a second keeps the dump waiting for room; one that reads as fast as
// it can leaves the queue empty between lines, and the dump must not sleep then.
class FileDump : public Floods, public ::testing::WithParamInterface<milliseconds> {};

TEST_P(FileDump, FiveMegabytesArriveWholeAndInOrder) {
  std::string file, wire;
  std::mt19937 random(1843);
  for (int i = 0; file.size() < 5'000'000; ++i) {
    std::string line = "line " + std::to_string(i) + " ";
    line.resize(std::min<std::size_t>(80, line.size() + random() % 70), static_cast<char>('a' + i % 26));
    file += line + "\r\n";
    wire += line + "\r";
  }
  const fs::path path = Tmp / "dump.txt";
  WriteFile(path, file);

  ASSERT_TRUE(Tavlin->TypeIntoFileDialog("f", "File Open", path));
  X.Key("Return");

  // Read slowly, and watch the progress box: its pixels keep changing while the dump runs, so the
  // window is painting, not frozen.
  std::string got;
  std::optional<unsigned long> progress;
  std::string lastPicture;
  int pictures = 0, changes = 0;
  auto nextLook = TClock::now() + milliseconds(1500);
  const auto start = TClock::now(), until = start + milliseconds(120000);
  const milliseconds pause = GetParam();
  while (got.size() < wire.size() && TClock::now() < until) {
    char buf[16384];
    const ssize_t n = ::read(Pty.MasterFd(), buf, sizeof buf);
    if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    if (pause.count()) {
      std::this_thread::sleep_for(pause);
    } else {
      pollfd p{Pty.MasterFd(), POLLIN, 0};
      ::poll(&p, 1, 20);
    }
    if (TClock::now() >= nextLook) {
      if (!progress) progress = X.WaitWindow("File dump", milliseconds(10));
      if (progress) {
        const std::string picture =
            RunProgram({"xwd", "-silent", "-id", std::to_string(*progress)}, {.Env = X.ClientEnv()}).Out;
        ++pictures;
        if (!lastPicture.empty() && picture != lastPicture) ++changes;
        lastPicture = picture;
      }
      nextLook = TClock::now() + milliseconds(1000);
    }
  }
  EXPECT_EQ(got.size(), wire.size());
  EXPECT_TRUE(got == wire) << "bytes arrived out of order or changed";
  const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
  if (pause.count()) {
    EXPECT_TRUE(progress) << "no progress box during a long dump";
    EXPECT_GE(pictures, 3);
    EXPECT_GE(changes, pictures - 2) << "the progress box stopped changing: the window froze";
  }
  std::printf("[ figures  ] %zu bytes dumped in %.1f s; progress box looked at %d times, changed %d times\n",
              got.size(), seconds, pictures, changes);
  EXPECT_TRUE(X.WaitWindowGone("File dump", milliseconds(10000)));
  Tavlin->WaitMainWindow();
  X.Key("alt+h");
  X.Key("a");
  EXPECT_TRUE(X.WaitWindow("About Tavlin", milliseconds(10000)));
  X.Key("Return");
  EXPECT_TRUE(X.WaitWindowGone("About Tavlin", milliseconds(10000)));
}

// A line that takes nothing: the progress box comes up a second after the start all the same (the
// window must not sleep until some other event happens), and Cancel there leaves whole lines on the
// wire, the last one finished with its CR. The file is a Linux text file, lines ended by LF.
TEST_F(Floods, DumpToALineThatTakesNothingShowsItsProgressAndCancelsAtALineEnd) {
  std::string file, wire;
  for (int i = 0; file.size() < 1'000'000; ++i) {
    const std::string line =
        "line " + std::to_string(i) + " " + std::string(static_cast<std::size_t>(i % 70), '.');
    file += line + "\n";
    wire += line + "\r";
  }
  const fs::path path = Tmp / "stalled.txt";
  WriteFile(path, file);
  ASSERT_TRUE(Tavlin->TypeIntoFileDialog("f", "File Open", path));
  X.Key("Return");
  ASSERT_TRUE(X.WaitWindowGone("File Open", milliseconds(10000)));
  const auto start = TClock::now();
  const auto box = X.WaitWindow("File dump", milliseconds(20000));
  const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
  ASSERT_TRUE(box) << "no progress box while the line took nothing";
  std::printf("[ figures  ] progress box %.2f s after the dump started, the line taking nothing\n", seconds);
  X.Focus(*box);
  X.Key("Escape");
  ASSERT_TRUE(X.WaitWindowGone("File dump", milliseconds(10000)));
  // Now the line takes what waited: a beginning of the file, in whole lines.
  std::string got;
  for (std::string more = Pty.Drain(milliseconds(1000)); !more.empty(); more = Pty.Drain(milliseconds(1000)))
    got += more;
  ASSERT_FALSE(got.empty());
  EXPECT_LT(got.size(), wire.size()) << "the dump was not cancelled";
  EXPECT_EQ(got.back(), '\r') << "a half line was left on the wire";
  EXPECT_TRUE(got == wire.substr(0, got.size())) << "not the file's beginning";
}

INSTANTIATE_TEST_SUITE_P(Hosts, FileDump, ::testing::Values(milliseconds(0), milliseconds(10)),
                         [](const auto& info) {
                           return info.param.count() ? "ReadingSlowly" : "ReadingAtFullSpeed";
                         });

}  // namespace
}  // namespace tavlin::testing

// File transfers as a user has them: the real tavlin with Com1 on a pseudo-terminal, relayed to a
// second one on which lrzsz's programs play the host (sz sending to Tavlin's automatic receive,
// rz, rb and rx taking what Tavlin's Transfer menu sends), the files compared by checksum.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>

#include "tests/support/desktop.h"
#include "tests/support/processes.h"
#include "tests/support/pty.h"
#include "tests/support/tavlin_run.h"

namespace tavlin::testing {
namespace {

constexpr std::chrono::milliseconds Patience = std::chrono::seconds(20);
constexpr std::chrono::milliseconds TransferPatience = std::chrono::seconds(90);

// Every byte value in the first 256 (CAN and XON/XOFF among them), then random ones.
std::string RandomBytes(std::size_t size) {
  std::mt19937 random(static_cast<unsigned>(size) + 7);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i < 256 ? i : random() & 0xFF);
  return bytes;
}

uint64_t Checksum(const std::string& bytes) {  // FNV-1a
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The host: a shell command on a pseudo-terminal of its own, raw, in its own folder, relayed byte
// for byte to the pseudo-terminal whose slave Tavlin opens as its port.
class THostLine {
 public:
  THostLine() = default;
  THostLine(const THostLine&) = delete;
  THostLine& operator=(const THostLine&) = delete;
  ~THostLine() {
    Stop = true;
    if (Worker.joinable()) Worker.join();
    if (Pid > 0 && !Ended()) {
      ::kill(-Pid, SIGKILL);
      ::waitpid(Pid, nullptr, 0);
    }
    for (int fd : {Master, Slave})
      if (fd >= 0) ::close(fd);
  }
  const std::string& Device() const { return Line.SlavePath(); }

  void Run(const fs::path& folder, const std::string& command) {
    ASSERT_EQ(Pid, -1) << "one host program a line";
    ASSERT_EQ(::openpty(&Master, &Slave, nullptr, nullptr, nullptr), 0);
    ::fcntl(Master, F_SETFD, FD_CLOEXEC);
    ::fcntl(Slave, F_SETFD, FD_CLOEXEC);
    termios t;
    ::tcgetattr(Slave, &t);
    ::cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    ::cfsetspeed(&t, B4000000);  // lrzsz sizes its timeouts by the line's speed
    ::tcsetattr(Slave, TCSANOW, &t);
    Messages = folder.parent_path() / (folder.filename().string() + ".messages");
    const int err = ::open(Messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Pid = ::fork();
    if (Pid == 0) {
      ::setsid();
      ::dup2(Slave, 0);
      ::dup2(Slave, 1);
      ::dup2(err, 2);
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(err);
    ::fcntl(Master, F_SETFL, ::fcntl(Master, F_GETFL) | O_NONBLOCK);
    Worker = std::thread([this] { Relay(); });
  }
  bool Ended() {
    int status = 0;
    if (!Status && Pid > 0 && ::waitpid(Pid, &status, WNOHANG) == Pid) Status = status;
    return Status.has_value();
  }
  bool Succeeded() { return Ended() && WIFEXITED(*Status) && WEXITSTATUS(*Status) == 0; }
  std::string Report() const { return "host's messages:\n" + ReadFile(Messages); }
  std::size_t FromTavlin() const { return ToHost; }

 private:
  // Both ways, each with what the other end did not take yet kept. Our bytes reach the host no
  // sooner than a wire's delay after its own last bytes left: lrzsz's rx and rb flush their input
  // just after each ACK (line noise, on a real line), and a block that came before that flush
  // would be thrown away, costing a 10 s retry.
  void Relay() {
    using std::chrono::steady_clock;
    constexpr auto wire = std::chrono::microseconds(500);
    steady_clock::time_point hostSpoke{};
    const int a = Line.MasterFd(), b = Master;
    std::string toB, toA;
    char buffer[65536];
    while (!Stop) {
      pollfd fds[2] = {{a, static_cast<short>(POLLIN | (toA.empty() ? 0 : POLLOUT)), 0},
                       {b, static_cast<short>(POLLIN | (toB.empty() ? 0 : POLLOUT)), 0}};
      if (toB.size() > (1 << 20)) fds[0].events &= ~POLLIN;
      if (toA.size() > (1 << 20)) fds[1].events &= ~POLLIN;
      ::poll(fds, 2, 50);
      if (fds[0].revents & POLLIN)
        if (const ssize_t n = ::read(a, buffer, sizeof buffer); n > 0)
          toB.append(buffer, static_cast<size_t>(n));
      if (fds[1].revents & POLLIN)
        if (const ssize_t n = ::read(b, buffer, sizeof buffer); n > 0) {
          toA.append(buffer, static_cast<size_t>(n));
          hostSpoke = steady_clock::now();
        }
      if (!toB.empty() && steady_clock::now() < hostSpoke + wire)
        std::this_thread::sleep_until(hostSpoke + wire);
      if (!toB.empty())
        if (const ssize_t n = ::write(b, toB.data(), toB.size()); n > 0) {
          toB.erase(0, static_cast<size_t>(n));
          ToHost += static_cast<size_t>(n);
        }
      if (!toA.empty())
        if (const ssize_t n = ::write(a, toA.data(), toA.size()); n > 0) toA.erase(0, static_cast<size_t>(n));
    }
  }

  TPty Line;
  int Master = -1, Slave = -1;
  pid_t Pid = -1;
  std::optional<int> Status;
  fs::path Messages;
  std::atomic<bool> Stop{false};
  std::atomic<size_t> ToHost{0};
  std::thread Worker;
};

class TTransferE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::access("/usr/bin/sz", X_OK), 0) << "lrzsz missing: scripts/setup installs it";
    ASSERT_TRUE(Desktop.Start(Dir.Path())) << Desktop.Error();
    for (const char* sub : {"work", "host", "downloads", "local"}) fs::create_directories(Dir.Path() / sub);
    Downloads = Dir.Path() / "downloads";
    HostDir = Dir.Path() / "host";
    Local = Dir.Path() / "local";
  }
  // Tavlin on the host's line, its files landing in Downloads; no modem to greet on that line.
  void StartTavlin(const std::string& moreTransferKeys = "") {
    WriteFile(Dir.Path() / "work" / "Tavlin.ini", "[Ports]\nCom1 Modem=none\n[Transfers]\nDownload Folder=" +
                                                      Downloads.string() + "\n" + moreTransferKeys);
    Tavlin = std::make_unique<TTavlinRun>(Desktop, Dir.Path() / "work", Line->Device(),
                                          TTavlinOptions{.Stderr = Dir.Path() / "tavlin.err"});
    ASSERT_TRUE(Tavlin->Process().Started()) << Tavlin->Process().Error();
    const auto main = Tavlin->WaitMainWindow(Patience);
    ASSERT_TRUE(main) << "no main window: " << ReadFile(Dir.Path() / "tavlin.err");
    Main = *main;
  }
  void TearDown() override {
    if (HasFailure() && Desktop.Ok())
      std::cerr << Line->Report() << "\ntavlin's errors: " << ReadFile(Dir.Path() / "tavlin.err") << "\n";
    Tavlin.reset();
    Desktop.Stop();
  }
  // Transfer > the item with this access key.
  void Choose(const std::string& itemKey) {
    ASSERT_TRUE(Tavlin->ChooseMenu("alt+t", itemKey, Patience)) << "no menu";
  }
  // Transfer > the item, then path typed into its file dialog.
  void ChooseWithFile(const std::string& itemKey, const std::string& caption, const fs::path& path) {
    ASSERT_NO_FATAL_FAILURE(Choose(itemKey));
    const auto dialog = Desktop.WaitWindow(caption, Patience);
    ASSERT_TRUE(dialog && Desktop.WaitFocus(*dialog, Patience)) << "no " << caption << " dialog";
    ASSERT_TRUE(Desktop.Key("ctrl+a"));
    ASSERT_TRUE(Desktop.Xdo({"type", "--delay", "5", path.string()}));
    ASSERT_TRUE(Desktop.Key("Return"));
    ASSERT_TRUE(Desktop.WaitWindowGone(caption, Patience));
  }
  // The file holds bytes (XMODEM pads its last block with SUB).
  static void ExpectSame(const fs::path& file, const std::string& bytes, bool padded) {
    std::string got = ReadFile(file);
    if (padded) {
      ASSERT_GE(got.size(), bytes.size()) << file;
      EXPECT_EQ(got.find_first_not_of('\x1a', bytes.size()), std::string::npos) << file;
      got.resize(bytes.size());
    }
    EXPECT_EQ(got.size(), bytes.size()) << file;
    EXPECT_EQ(Checksum(got), Checksum(bytes)) << file;
  }

  TTempDir Dir;
  TDesktop Desktop;
  std::unique_ptr<THostLine> Line = std::make_unique<THostLine>();
  std::unique_ptr<TTavlinRun> Tavlin;
  unsigned long Main = 0;
  fs::path Downloads, HostDir, Local;
};

struct TSize {
  const char* Name;
  std::size_t Bytes;
};
constexpr TSize Sizes[] = {{"empty.bin", 0}, {"one.bin", 1}, {"mebibyte.bin", std::size_t{1} << 20}};

TEST_F(TTransferE2E, HostSzStartsTheReceiveByItselfIntoTheDownloadFolder) {
  std::string names;
  for (const TSize& s : Sizes) {
    WriteFile(HostDir / s.Name, RandomBytes(s.Bytes));
    names += std::string(" ") + s.Name;
  }
  // A file Downloads has already is not written over: the new one comes beside it.
  WriteFile(Downloads / "one.bin", "mine");
  ASSERT_NO_FATAL_FAILURE(StartTavlin());
  ASSERT_NO_FATAL_FAILURE(Line->Run(HostDir, "sz --binary" + names));
  ASSERT_TRUE(WaitUntil([&] { return Line->Ended(); }, TransferPatience)) << Line->Report();
  EXPECT_TRUE(Line->Succeeded()) << Line->Report();
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(Downloads / "mebibyte.bin"); }, Patience));
  for (const TSize& s : Sizes)
    if (s.Bytes != 1) ExpectSame(Downloads / s.Name, RandomBytes(s.Bytes), false);
  EXPECT_EQ(ReadFile(Downloads / "one.bin"), "mine");
  ExpectSame(Downloads / "one.bin.0", RandomBytes(1), false);
}

TEST_F(TTransferE2E, ANameWithDotDotFromTheHostIsRefused) {
  fs::create_directories(HostDir / "deep");
  WriteFile(HostDir / "evil.bin", "outside");
  // sz -f sends the path as given: "../evil.bin".
  ASSERT_NO_FATAL_FAILURE(StartTavlin());
  ASSERT_NO_FATAL_FAILURE(Line->Run(HostDir / "deep", "sz -f --binary ../evil.bin; echo done"));
  // rz refuses the name and ends, and Tavlin says so (the host's sz waits out its timeouts).
  ASSERT_TRUE(WaitUntil(
      [&] { return ReadFile(Dir.Path() / "tavlin.err").find("ZMODEM receive failed") != std::string::npos; },
      std::chrono::seconds(15)))
      << Line->Report();
  EXPECT_FALSE(fs::exists(Dir.Path() / "evil.bin"));
  EXPECT_FALSE(fs::exists(Downloads.parent_path() / "evil.bin"));
  for (const auto& entry : fs::recursive_directory_iterator(Dir.Path()))
    if (entry.path().filename() == "evil.bin") EXPECT_EQ(entry.path(), HostDir / "evil.bin");
}

TEST_F(TTransferE2E, CancelMidwayKeepsThePartialFileNamedAsSuch) {
  WriteFile(HostDir / "big.bin", RandomBytes(std::size_t{64} << 20));
  ASSERT_NO_FATAL_FAILURE(StartTavlin());
  ASSERT_NO_FATAL_FAILURE(Line->Run(HostDir, "sz --binary big.bin"));
  // Under way: some of it written under its own name.
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::error_code e;
        return fs::file_size(Downloads / "big.bin", e) > (256u << 10) && !e;
      },
      TransferPatience))
      << Line->Report();
  ASSERT_NO_FATAL_FAILURE(Choose("c"));
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(Downloads / "big.bin.part"); }, Patience)) << Line->Report();
  EXPECT_FALSE(fs::exists(Downloads / "big.bin"));
  EXPECT_LT(fs::file_size(Downloads / "big.bin.part"), std::size_t{64} << 20);
}

TEST_F(TTransferE2E, QuittingMidwayCancelsAndKeepsThePartialFileNamedAsSuch) {
  WriteFile(HostDir / "big.bin", RandomBytes(std::size_t{64} << 20));
  ASSERT_NO_FATAL_FAILURE(StartTavlin());
  ASSERT_NO_FATAL_FAILURE(Line->Run(HostDir, "sz --binary big.bin"));
  ASSERT_TRUE(WaitUntil(
      [&] {
        std::error_code e;
        return fs::file_size(Downloads / "big.bin", e) > (256u << 10) && !e;
      },
      TransferPatience))
      << Line->Report();
  EXPECT_EQ(Tavlin->Quit(), std::optional<int>(0));
  EXPECT_TRUE(fs::exists(Downloads / "big.bin.part"));
  EXPECT_FALSE(fs::exists(Downloads / "big.bin"));
}

struct TProtocolCase {
  const char* Name;
  std::string SendKey, ReceiveKey;  // the Transfer menu's access keys
  std::string Caption;              // the send's file dialog
  std::string HostSends, HostReceives;
  bool Padded;  // XMODEM: whole blocks, one file a run, no empty file
};

class TTransferProtocolE2E : public TTransferE2E, public ::testing::WithParamInterface<TProtocolCase> {};

TEST_P(TTransferProtocolE2E, TavlinSendsToTheHostsReceiver) {
  const TProtocolCase& c = GetParam();
  for (const TSize& s : Sizes) {
    if (c.Padded && s.Bytes == 0) continue;  // XMODEM has no empty file
    SCOPED_TRACE(s.Name);
    WriteFile(Local / s.Name, RandomBytes(s.Bytes));
    // A line and a Tavlin for each file: the host's receiver may end before our sender hears its
    // last answer, and quitting then cancels what is left of it.
    ASSERT_NO_FATAL_FAILURE(StartTavlin());
    ASSERT_NO_FATAL_FAILURE(Line->Run(HostDir, c.HostReceives + (c.Padded ? std::string(" ") + s.Name : "")));
    ASSERT_NO_FATAL_FAILURE(ChooseWithFile(c.SendKey, c.Caption, Local / s.Name));
    ASSERT_TRUE(WaitUntil([&] { return Line->Ended(); }, TransferPatience)) << Line->Report();
    EXPECT_TRUE(Line->Succeeded()) << Line->Report();
    ExpectSame(HostDir / s.Name, RandomBytes(s.Bytes), c.Padded);
    EXPECT_EQ(Tavlin->Quit(), std::optional<int>(0));
    Tavlin.reset();
    Line = std::make_unique<THostLine>();
  }
}

TEST_P(TTransferProtocolE2E, TheHostsSenderToTavlinsReceive) {
  const TProtocolCase& c = GetParam();
  for (const TSize& s : Sizes) WriteFile(HostDir / s.Name, RandomBytes(s.Bytes));
  if (c.Padded) {
    // XMODEM carries no name: the user gives it, one file a run.
    ASSERT_NO_FATAL_FAILURE(StartTavlin());
    ASSERT_NO_FATAL_FAILURE(Line->Run(HostDir, c.HostSends + " mebibyte.bin"));
    // A folder chosen in the dialog counts for nothing: the file lands in Downloads.
    ASSERT_NO_FATAL_FAILURE(
        ChooseWithFile(c.ReceiveKey, "Receive by XMODEM into the download folder as", Local / "got.bin"));
  } else {
    // ZMODEM through the menu, with the automatic start (tested above) turned off.
    ASSERT_NO_FATAL_FAILURE(StartTavlin("Automatic ZMODEM=off\n"));
    ASSERT_NO_FATAL_FAILURE(Choose(c.ReceiveKey));
    ASSERT_NO_FATAL_FAILURE(Line->Run(HostDir, c.HostSends + " empty.bin one.bin mebibyte.bin"));
  }
  ASSERT_TRUE(WaitUntil([&] { return Line->Ended(); }, TransferPatience)) << Line->Report();
  EXPECT_TRUE(Line->Succeeded()) << Line->Report();
  if (c.Padded) {
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(Downloads / "got.bin"); }, Patience));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ExpectSame(Downloads / "got.bin", RandomBytes(std::size_t{1} << 20), true);
    EXPECT_FALSE(fs::exists(Local / "got.bin"));
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (const TSize& s : Sizes) ExpectSame(Downloads / s.Name, RandomBytes(s.Bytes), false);
}

INSTANTIATE_TEST_SUITE_P(Lrzsz, TTransferProtocolE2E,
                         ::testing::Values(TProtocolCase{"Zmodem", "s", "r", "Send by ZMODEM", "sz --binary",
                                                         "rz --binary", false},
                                           TProtocolCase{"Ymodem", "y", "m", "Send by YMODEM", "sb --binary",
                                                         "rb --binary", false},
                                           TProtocolCase{"Xmodem", "x", "d", "Send by XMODEM", "sx --binary",
                                                         "rx --binary", true}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace tavlin::testing

// The transfer engine end to end on a pseudo-terminal pair: lrzsz's programs on the slave play the
// host, the engine on the master is pumped as the window's event loop pumps it. The slave is raw
// (no IXON, no ICRNL, no ISIG), so every byte value crosses as it is.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "comm/file_transfer.h"
#include "platform/posix/transfer/line_transfers.h"
#include "platform/posix/unique_fd.h"
#include "tests/support/files.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

using tavlin::testing::ReadFile;
using tavlin::testing::TTempDir;
using tavlin::testing::WriteFile;

// Every byte value in the first 256, CAN and XON/XOFF among them, then random ones.
std::string RandomBytes(std::size_t size) {
  std::mt19937 random(static_cast<unsigned>(size));
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i < 256 ? i : random() & 0xFF);
  return bytes;
}

uint64_t Checksum(const std::string& bytes) {  // FNV-1a
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The host: a program on the slave side, in its own folder, its messages in a file beside it.
struct THost {
  TUniqueFd Master, Slave;
  pid_t Pid = -1;
  std::optional<int> Status;
  fs::path Messages;

  void Start(const fs::path& folder, const std::vector<std::string>& argv) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    // The engine's programs must not hold the host's line open.
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    termios t;
    ::tcgetattr(slave, &t);
    ::cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // lrzsz sizes its reads and timeouts by the line speed: the fastest a serial line has.
    ::cfsetspeed(&t, B4000000);
    ::tcsetattr(slave, TCSANOW, &t);
    Messages = folder.parent_path() / (folder.filename().string() + ".messages");
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int err = ::open(Messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Pid = ::fork();
    if (Pid == 0) {
      ::setsid();
      ::dup2(slave, 0);
      ::dup2(slave, 1);
      ::dup2(err, 2);
      if (::chdir(folder.c_str()) != 0) ::_exit(126);
      ::execvp(args[0], args.data());
      ::_exit(127);
    }
    // The slave stays open here as a line stays up when the host's program ends: the program's last
    // bytes are still on their way to the master when it exits, and a hang-up would drop them.
    Slave.Reset(slave);
    ::close(err);
    Master.Reset(master);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  }
  bool Ended() {
    int status = 0;
    if (!Status && Pid > 0 && ::waitpid(Pid, &status, WNOHANG) == Pid) Status = status;
    return Status.has_value();
  }
  bool Succeeded() { return Ended() && WIFEXITED(*Status) && WEXITSTATUS(*Status) == 0; }
  ~THost() {
    if (Pid > 0 && !Ended()) {
      ::kill(Pid, SIGKILL);
      ::waitpid(Pid, nullptr, 0);
    }
  }
};

// The window's loop in small: the line and the transfer's descriptors polled together, the line's
// bytes through the engine, the transfer's bytes to the line as it takes them.
struct TLoop {
  TLoop(TLineTransfers& transfers, int line) : Transfers(transfers), Line(line) {}
  TLineTransfers& Transfers;
  int Line;
  std::string Terminal;  // what the screen was given
  std::optional<TTransferOutcome> Outcome;
  // The wire's delay between a host's reply and our next bytes. lrzsz's rx and rb flush their
  // input just after each ACK (line noise, on a real line); on a pseudo-terminal, with no wire
  // between, the next block can land before that flush and be thrown away, costing a 10 s retry.
  microseconds Latency{0};
  std::string LineIn, LineOut;  // every byte each way, for a failure's report
  std::string Typed;            // the user's keys, sent while no transfer runs

  template <class THostT>
  std::string Report(THostT& far) {
    std::string r =
        "host " + std::string(far.Ended() ? "ended" : "running") + ", messages:\n" + ReadFile(far.Messages);
    if (ILineTransfer* t = Transfers.Current()) {
      const TTransferProgress p = t->Progress();
      r += "\ntransfer running: " + p.File + " " + std::to_string(p.Bytes) + " bytes, " +
           std::to_string(t->ToLine().size()) + " to the line; its messages:\n" + t->RecentMessages();
    }
    if (Outcome) r += "\nended: " + std::to_string(static_cast<int>(Outcome->State)) + " " + Outcome->Reason;
    r += "\nline in (end): " +
         ::testing::PrintToString(LineIn.substr(LineIn.size() > 120 ? LineIn.size() - 120 : 0));
    r += "\nline out (end): " +
         ::testing::PrintToString(LineOut.substr(LineOut.size() > 120 ? LineOut.size() - 120 : 0));
    r += "\nterminal: " + ::testing::PrintToString(Terminal.substr(0, 400));
    return r;
  }

  // Runs until `until` holds or the time is up; false when the time ran out.
  bool Run(const std::function<bool()>& until, seconds longest = seconds(30)) {
    const auto end = steady_clock::now() + longest;
    while (!until()) {
      if (steady_clock::now() > end) return false;
      ILineTransfer* t = Transfers.Current();
      std::vector<pollfd> fds{{Line, 0, 0}};
      if (!t || t->TakesLine()) fds[0].events |= POLLIN;
      if ((t && !t->ToLine().empty()) || (!t && !Typed.empty())) fds[0].events |= POLLOUT;
      if (t)
        for (const pollfd& w : t->Watches()) fds.push_back(w);
      ::poll(fds.data(), fds.size(), static_cast<int>(PumpInterval.count()));
      char buffer[65536];
      if (fds[0].events & POLLIN) {
        const ssize_t n = ::read(Line, buffer, sizeof buffer);
        if (n > 0) {
          LineIn.append(buffer, static_cast<std::size_t>(n));
          Terminal += Transfers.FromLine(std::string_view(buffer, static_cast<std::size_t>(n)));
        }
      }
      t = Transfers.Current();
      if (t) {
        t->Pump();
        if (Latency.count() > 0 && (fds[0].revents & POLLIN) && !t->ToLine().empty())
          std::this_thread::sleep_for(Latency);
        const std::string_view out = t->ToLine();
        if (!out.empty()) {
          const ssize_t n = ::write(Line, out.data(), out.size());
          if (n > 0) LineOut.append(out.substr(0, static_cast<std::size_t>(n)));
          if (n > 0) t->Sent(static_cast<std::size_t>(n));
        }
        if (t->Ended()) {
          Outcome = Transfers.Finish();
          Terminal += Outcome->Leftover;
        }
      } else if (!Typed.empty()) {
        const ssize_t n = ::write(Line, Typed.data(), Typed.size());
        if (n > 0) Typed.erase(0, static_cast<std::size_t>(n));
      }
    }
    return true;
  }
};

const char* Name(TTransferProtocol p) {
  return p == TTransferProtocol::Zmodem ? "Zmodem" : p == TTransferProtocol::Ymodem ? "Ymodem" : "Xmodem";
}

struct TCase {
  TTransferProtocol Protocol;
  TTransferDirection Direction;
  std::size_t Size;
};

class TransferEngine : public ::testing::TestWithParam<TCase> {};

TEST_P(TransferEngine, CarriesEveryByteValue) {
  const TCase c = GetParam();
  TTempDir host, downloads, local;
  const std::string bytes = RandomBytes(c.Size);
  TLineTransfers transfers({downloads.Path(), true, false});
  THost far;
  std::string failure;
  if (c.Direction == TTransferDirection::Receive) {
    WriteFile(host.Path() / "board.bin", bytes);
    const char* sender = c.Protocol == TTransferProtocol::Zmodem   ? "sz"
                         : c.Protocol == TTransferProtocol::Ymodem ? "sb"
                                                                   : "sx";
    far.Start(host.Path(), {sender, "--binary", "board.bin"});
    // ZMODEM starts by itself from the host's header; YMODEM and XMODEM are started by the user.
    if (c.Protocol != TTransferProtocol::Zmodem) {
      ASSERT_TRUE(transfers.Receive(c.Protocol, "board.bin", failure)) << failure;
    }
  } else {
    WriteFile(local.Path() / "board.bin", bytes);
    std::vector<std::string> receiver = {c.Protocol == TTransferProtocol::Zmodem   ? "rz"
                                         : c.Protocol == TTransferProtocol::Ymodem ? "rb"
                                                                                   : "rx",
                                         "--binary"};
    if (c.Protocol == TTransferProtocol::Xmodem) receiver.push_back("board.bin");
    far.Start(host.Path(), receiver);
    ASSERT_TRUE(transfers.Send(c.Protocol, {(local.Path() / "board.bin").string()}, failure)) << failure;
  }
  TLoop loop{transfers, far.Master.Get()};
  if (c.Direction == TTransferDirection::Send && c.Protocol != TTransferProtocol::Zmodem)
    loop.Latency = microseconds(300);
  // Under load the host can still lose a block to its flush and wait 10 s to ask again.
  ASSERT_TRUE(loop.Run([&] { return far.Ended(); }, seconds(90))) << loop.Report(far);
  // A host's rb or rx resets its terminal as it exits, which on a pseudo-terminal can flush its last
  // ACK before the master reads it: our sb or sx then waits for an ACK that never comes. Only then
  // is it cancelled here; the file must have arrived whole all the same.
  const bool lastAckLost = !loop.Run([&] { return loop.Outcome.has_value(); }, seconds(3));
  const bool ackMayBeLost =
      c.Direction == TTransferDirection::Send && c.Protocol != TTransferProtocol::Zmodem;
  if (lastAckLost && ackMayBeLost) {
    transfers.Current()->Cancel();
    ASSERT_TRUE(loop.Run([&] { return loop.Outcome.has_value(); })) << loop.Report(far);
    EXPECT_EQ(loop.Outcome->State, TTransferState::Cancelled);
  } else if (ackMayBeLost && loop.Outcome->State == TTransferState::Failed) {
    // Or our sb or sx gave up on that ACK by itself before: the host's whole file below decides.
    ASSERT_TRUE(far.Succeeded()) << loop.Report(far);
  } else {
    ASSERT_TRUE(loop.Outcome) << loop.Report(far);
    EXPECT_EQ(loop.Outcome->State, TTransferState::Done) << loop.Outcome->Reason;
  }
  EXPECT_TRUE(far.Succeeded()) << ReadFile(far.Messages);
  std::string got =
      ReadFile((c.Direction == TTransferDirection::Receive ? downloads.Path() : host.Path()) / "board.bin");
  if (c.Protocol == TTransferProtocol::Xmodem) {
    // XMODEM sends whole blocks: the file comes padded with SUB.
    ASSERT_GE(got.size(), bytes.size());
    EXPECT_EQ(got.find_first_not_of('\x1a', bytes.size()), std::string::npos);
    got.resize(bytes.size());
  }
  EXPECT_EQ(got.size(), bytes.size());
  EXPECT_EQ(Checksum(got), Checksum(bytes));
  if (c.Direction == TTransferDirection::Receive) {
    EXPECT_EQ(loop.Outcome->Files, std::vector<std::string>{"board.bin"});
    EXPECT_TRUE(loop.Outcome->PartFile.empty());
    EXPECT_TRUE(loop.Outcome->Notes.empty());
    // The text sz writes before its header ("rz\r") is the terminal's; the header is not.
    if (c.Protocol == TTransferProtocol::Zmodem) {
      EXPECT_EQ(loop.Terminal.substr(0, 3), "rz\r");
      EXPECT_EQ(loop.Terminal.find("\x18"), std::string::npos);
    }
  }
}

std::vector<TCase> Cases() {
  std::vector<TCase> cases;
  for (auto p : {TTransferProtocol::Zmodem, TTransferProtocol::Ymodem, TTransferProtocol::Xmodem})
    for (auto d : {TTransferDirection::Receive, TTransferDirection::Send})
      for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1} << 20})
        if (!(p == TTransferProtocol::Xmodem && size == 0))
          cases.push_back({p, d, size});  // no empty XMODEM file
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Lrzsz, TransferEngine, ::testing::ValuesIn(Cases()), [](const auto& info) {
  return std::string(Name(info.param.Protocol)) +
         (info.param.Direction == TTransferDirection::Receive ? "Receive" : "Send") +
         std::to_string(info.param.Size);
});

// A host that runs a program and then reads a line and answers it, to show the line is the
// terminal's again after a transfer.
std::vector<std::string> ThenEcho(const std::string& command) {
  return {"sh", "-c", command + "; echo after-transfer; read x; echo got:$x"};
}

void ExpectLineUsable(TLoop& loop, THost& far) {
  ASSERT_TRUE(
      loop.Run([&] { return loop.Terminal.find("after-transfer") != std::string::npos; }, seconds(15)))
      << loop.Report(far);
  loop.Typed = "hello\n";
  ASSERT_TRUE(loop.Run([&] { return loop.Terminal.find("hello") != std::string::npos; }, seconds(5)))
      << loop.Report(far);
  EXPECT_NE(loop.Terminal.find("got:"), std::string::npos);
}

// Runs until the engine has a transfer whose progress passed `bytes`.
bool RunPast(TLoop& loop, TLineTransfers& transfers, uint64_t bytes) {
  return loop.Run([&] {
    ILineTransfer* t = transfers.Current();
    return loop.Outcome.has_value() || (t && t->Progress().Bytes > bytes);
  });
}

TEST(TransferEngineCancel, OursMidwayReceiveKeepsThePartAndTheLine) {
  TTempDir host, downloads;
  const std::string bytes = RandomBytes(8 << 20);
  WriteFile(host.Path() / "big.bin", bytes);
  WriteFile(downloads.Path() / "big.bin.part", "an older part");
  TLineTransfers transfers({downloads.Path(), true, false});
  THost far;
  far.Start(host.Path(), ThenEcho("sz --binary big.bin 0<&1 & echo $! > sz.pid; wait"));
  TLoop loop{transfers, far.Master.Get()};
  ASSERT_TRUE(RunPast(loop, transfers, 256 << 10)) << loop.Report(far);
  ASSERT_FALSE(loop.Outcome) << "ended before the cancel";
  transfers.Current()->Cancel();
  ASSERT_TRUE(loop.Run([&] { return loop.Outcome.has_value(); }, seconds(10))) << loop.Report(far);
  EXPECT_EQ(loop.Outcome->State, TTransferState::Cancelled);
  // The partial file is named as such, beside (never over) an older part.
  EXPECT_EQ(loop.Outcome->PartFile, "big.bin.part.1");
  EXPECT_FALSE(fs::exists(downloads.Path() / "big.bin"));
  EXPECT_EQ(ReadFile(downloads.Path() / "big.bin.part"), "an older part");
  EXPECT_LT(fs::file_size(downloads.Path() / "big.bin.part.1"), bytes.size());
  // lrzsz's sz on a tty does not read the line while it streams, so it hears of no cancel and
  // would go on until its own timeout: the host's user stops it here.
  const pid_t sz = std::stoi(ReadFile(host.Path() / "sz.pid"));
  ::kill(sz, SIGKILL);
  ExpectLineUsable(loop, far);
}

TEST(TransferEngineCancel, OursMidwaySendStopsTheHostAndKeepsTheLine) {
  TTempDir host, local;
  WriteFile(local.Path() / "big.bin", RandomBytes(8 << 20));
  TLineTransfers transfers({local.Path() / "Downloads", true, false});
  THost far;
  far.Start(host.Path(), ThenEcho("rz --binary"));
  std::string failure;
  ASSERT_TRUE(transfers.Send(TTransferProtocol::Zmodem, {(local.Path() / "big.bin").string()}, failure))
      << failure;
  TLoop loop{transfers, far.Master.Get()};
  ASSERT_TRUE(RunPast(loop, transfers, 256 << 10)) << loop.Report(far);
  ASSERT_FALSE(loop.Outcome) << "ended before the cancel";
  transfers.Current()->Cancel();
  ASSERT_TRUE(loop.Run([&] { return loop.Outcome.has_value(); }, seconds(10))) << loop.Report(far);
  EXPECT_EQ(loop.Outcome->State, TTransferState::Cancelled);
  ExpectLineUsable(loop, far);
  EXPECT_LT(fs::exists(host.Path() / "big.bin") ? fs::file_size(host.Path() / "big.bin") : 0, 8u << 20);
}

TEST(TransferEngineCancel, TheHostsMidwayFailsWithItsReasonAndKeepsThePart) {
  TTempDir host, downloads;
  WriteFile(host.Path() / "big.bin", RandomBytes(8 << 20));
  TLineTransfers transfers({downloads.Path(), true, false});
  THost far;
  far.Start(host.Path(), {"sz", "--binary", "big.bin"});
  TLoop loop{transfers, far.Master.Get()};
  ASSERT_TRUE(RunPast(loop, transfers, 256 << 10)) << loop.Report(far);
  ASSERT_FALSE(loop.Outcome) << "ended before the cancel";
  // The host's cancel, as its sz or a user's Ctrl-X there sends it.
  ::kill(far.Pid, SIGKILL);
  ASSERT_EQ(::write(far.Slave.Get(), TransferCancel.data(), TransferCancel.size()),
            ssize_t(TransferCancel.size()));
  ASSERT_TRUE(loop.Run([&] { return loop.Outcome.has_value(); }, seconds(15))) << loop.Report(far);
  EXPECT_EQ(loop.Outcome->State, TTransferState::Failed);
  EXPECT_NE(loop.Outcome->Reason, "");
  EXPECT_EQ(loop.Outcome->PartFile, "big.bin.part");
  EXPECT_TRUE(fs::exists(downloads.Path() / "big.bin.part"));
}

TEST(TransferEngineNames, NothingLandsOutsideTheFolderOrOverAFile) {
  TTempDir host, root;
  const fs::path downloads = root.Path() / "Downloads";
  fs::create_directories(host.Path() / "dir");
  WriteFile(host.Path() / "outside", "planted");
  WriteFile(host.Path() / "dir" / "notes.txt", "new notes");
  struct TCase {
    std::vector<std::string> Host;
    std::vector<std::string> Files;  // what the outcome names as received
  } cases[] = {
      {{"sz", "--binary", "--full-path", "../outside"}, {}},
      {{"sz", "--binary", "--full-path", "/etc/hostname"}, {}},
      {{"sz", "--binary", "--overwrite", "notes.txt"}, {"notes.txt.0"}},
  };
  // The download folder is made when the first receive starts.
  TLineTransfers transfers({downloads, true, false});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Host.back());
    if (fs::exists(downloads)) WriteFile(downloads / "notes.txt", "my notes");
    THost far;
    far.Start(host.Path() / "dir", c.Host);
    TLoop loop{transfers, far.Master.Get()};
    // A refused name ends our rz; the host's sz, which waits on a tty for an answer, is stopped here.
    ASSERT_TRUE(loop.Run([&] { return loop.Outcome.has_value(); }, seconds(20))) << loop.Report(far);
    EXPECT_EQ(loop.Outcome->Files, c.Files) << loop.Outcome->Reason;
    EXPECT_TRUE(loop.Outcome->Notes.empty());
    if (c.Files.empty()) {
      EXPECT_NE(loop.Outcome->State, TTransferState::Done);
    } else {
      EXPECT_EQ(loop.Outcome->State, TTransferState::Done);
    }
  }
  EXPECT_FALSE(fs::exists(root.Path() / "outside"));
  EXPECT_FALSE(fs::exists(downloads / "outside"));
  EXPECT_FALSE(fs::exists(downloads / "hostname"));
  EXPECT_EQ(ReadFile(downloads / "notes.txt"), "my notes") << "the sender's --overwrite does not decide";
  EXPECT_EQ(ReadFile(downloads / "notes.txt.0"), "new notes");
}

TEST(TransferEngineStart, TurnedOffTheHostsStartIsText) {
  TTempDir host, downloads;
  WriteFile(host.Path() / "a.txt", "a");
  TLineTransfers transfers({downloads.Path(), false, false});
  THost far;
  far.Start(host.Path(), {"sz", "--binary", "a.txt"});
  TLoop loop{transfers, far.Master.Get()};
  ASSERT_TRUE(loop.Run([&] { return loop.Terminal.find("B00") != std::string::npos; }, seconds(5)));
  EXPECT_EQ(transfers.Current(), nullptr);
  EXPECT_EQ(loop.Terminal.substr(0, 6), "rz\r**\x18");
}

TEST(TransferEngineStart, TheHostsRzIsToldNotStarted) {
  TTempDir host, downloads;
  TLineTransfers transfers({downloads.Path(), true, false});
  THost far;
  far.Start(host.Path(), {"rz", "--binary"});
  TLoop loop{transfers, far.Master.Get()};
  ASSERT_TRUE(loop.Run([&] { return loop.Terminal.find("B01") != std::string::npos; }, seconds(5)));
  EXPECT_TRUE(transfers.TakeHostWaiting());
  EXPECT_EQ(transfers.Current(), nullptr);
}

TEST(TransferEngineRaw, SendsTheFileAsItIsAndLeavesTheRepliesToTheTerminal) {
  TTempDir host, local;
  const std::string bytes = RandomBytes(300000);
  WriteFile(local.Path() / "image.bin", bytes);
  TLineTransfers transfers({local.Path(), true, false});
  THost far;
  far.Start(host.Path(), {"sh", "-c", "echo ready; head -c 300000 > got.bin; echo received"});
  TLoop loop{transfers, far.Master.Get()};
  ASSERT_TRUE(loop.Run([&] { return loop.Terminal.find("ready") != std::string::npos; }, seconds(5)));
  std::string failure;
  ASSERT_TRUE(transfers.RawSend((local.Path() / "image.bin").string(), failure)) << failure;
  ASSERT_TRUE(loop.Run([&] { return loop.Outcome.has_value(); })) << loop.Report(far);
  EXPECT_EQ(loop.Outcome->State, TTransferState::Done);
  ASSERT_TRUE(loop.Run([&] { return loop.Terminal.find("received") != std::string::npos; }, seconds(5)));
  EXPECT_EQ(Checksum(ReadFile(host.Path() / "got.bin")), Checksum(bytes));
  EXPECT_FALSE(transfers.RawSend((local.Path() / "missing").string(), failure));
  EXPECT_NE(failure.find("missing"), std::string::npos);
}

TEST(TransferEngineRaw, CancelSendsNoMore) {
  TTempDir local;
  WriteFile(local.Path() / "image.bin", RandomBytes(1 << 20));
  TLineTransfers transfers({local.Path(), true, false});
  std::string failure;
  ASSERT_TRUE(transfers.RawSend((local.Path() / "image.bin").string(), failure)) << failure;
  ILineTransfer* raw = transfers.Current();
  raw->Sent(1000);  // the line took a little
  EXPECT_EQ(raw->Progress().Bytes, 1000u);
  EXPECT_EQ(raw->Progress().Total, 1u << 20);
  raw->Cancel();
  EXPECT_TRUE(raw->ToLine().empty());
  const auto outcome = transfers.Finish();
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->State, TTransferState::Cancelled);
}

}  // namespace
}  // namespace tavlin

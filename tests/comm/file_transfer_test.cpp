// Files between lrzsz's senders and receivers with the commands Tavlin runs, relayed the way the line
// relays them: every byte value arrives, names cannot leave the download folder, nothing is replaced.
#include "comm/file_transfer.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/posix/child_process.h"
#include "tests/support/files.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

using tavlin::testing::ReadFile;
using tavlin::testing::TTempDir;
using tavlin::testing::WriteFile;

// Copies what one program writes into the other's input until both have ended; their messages are
// read and kept, as the window reads them for the progress it shows.
struct TRelay {
  // Printed when an exit status is not the expected one, so a failed run shows what each program
  // said.
  std::string SenderMessages, ReceiverMessages;
  // Raw wait statuses as Poll gives them. Either stays empty if its program is still running when
  // Run reaches its time limit.
  std::optional<int> SenderStatus, ReceiverStatus;

  // With the default cancelAfter the count can never pass the limit, so nothing is cancelled on
  // purpose. Both programs must have been started already.
  void Run(TChildProcess& sender, TChildProcess& receiver, std::size_t cancelAfter = SIZE_MAX) {
    // A program that has ended leaves its pipe without a reader: the write fails, it must not kill.
    ::signal(SIGPIPE, SIG_IGN);
    // Bytes read from one program and not yet accepted by the other. They outlive a round of the
    // loop because a pipe may take only part of them.
    std::string toReceiver, toSender;
    std::size_t relayed = 0;
    // A hung transfer ends the loop after a minute with a status left empty, which ExitedWith
    // counts as no success.
    const auto end = steady_clock::now() + seconds(60);
    std::optional<steady_clock::time_point> oneEnded;
    while (steady_clock::now() < end) {
      SenderStatus = sender.Poll();
      ReceiverStatus = receiver.Poll();
      if (SenderStatus && ReceiverStatus) return;
      // One end gave up (a refused name): the other is cancelled, as the window does, and stopped
      // if it will not hear of it.
      if ((SenderStatus || ReceiverStatus) && !oneEnded) {
        oneEnded = steady_clock::now();
        (SenderStatus ? toSender : toReceiver) += TransferCancel;
      }
      // The time runs from the first exit, which is noted once. If the sender ended first it is
      // the receiver that is stopped, and the other way round.
      if (oneEnded && steady_clock::now() - *oneEnded > seconds(3)) (SenderStatus ? receiver : sender).Stop();
      // The poll only paces the loop, for 10 ms at most. Its answers are not looked at: all four
      // streams are read every round, so a read with nothing waiting has to return at once.
      pollfd p[4] = {{sender.Output(), POLLIN, 0},
                     {receiver.Output(), POLLIN, 0},
                     {sender.Messages(), POLLIN, 0},
                     {receiver.Messages(), POLLIN, 0}};
      ::poll(p, 4, 10);
      char buffer[8192];
      // Takes at most one buffer a call. End of file and a failed read both count as 0 bytes and
      // leave the text as it was.
      auto drain = [&](int fd, std::string& into) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) into.append(buffer, static_cast<std::size_t>(n));
        return n > 0 ? static_cast<std::size_t>(n) : 0;
      };
      // Only the sender's direction is counted, protocol framing included, so cancelAfter is close
      // to a file offset but not equal to one.
      relayed += drain(sender.Output(), toReceiver);
      drain(receiver.Output(), toSender);
      drain(sender.Messages(), SenderMessages);
      drain(receiver.Messages(), ReceiverMessages);
      if (relayed > cancelAfter) {
        // The user's Cancel: the cancel bytes to both ends instead of what was on its way.
        toReceiver = std::string(TransferCancel);
        // Assigned, not appended: behind queued file data the cancel would be heard only after
        // that data had gone through.
        toSender = std::string(TransferCancel);
        // Makes the cancel happen once. Otherwise every later round would overwrite a partly
        // written cancel with a new one.
        cancelAfter = SIZE_MAX;
      }
      // A short write removes only what was taken, so the rest goes first next round. A failed
      // write keeps everything.
      auto push = [](int fd, std::string& from) {
        if (from.empty() || fd < 0) return;
        const ssize_t n = ::write(fd, from.data(), from.size());
        if (n > 0) from.erase(0, static_cast<std::size_t>(n));
      };
      if (!ReceiverStatus) push(receiver.Input(), toReceiver);
      if (!SenderStatus) push(sender.Input(), toSender);
    }
  }
};

// False too for a program still running or ended by a signal, so a stopped program never passes
// for one that finished.
bool ExitedWith(const std::optional<int>& status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// The working directory matters: senders find their bare file names in it, and receivers put what
// arrives there.
TChildStart In(const fs::path& folder, std::vector<std::string> argv) {
  TChildStart start;
  start.Argv = std::move(argv);
  start.WorkingDirectory = folder;
  return start;
}

// The first 256 bytes count from 0 to 255, so any longer file holds every byte value, control
// characters included. The size is the seed, so a failure repeats with the same data.
std::string RandomBytes(std::size_t size) {
  std::mt19937 random(size);
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i < 256 ? i : random() & 0xFF);
  return bytes;
}

TEST(FileTransfer, EveryProtocolCarriesEveryByte) {
  for (TTransferProtocol protocol :
       {TTransferProtocol::Zmodem, TTransferProtocol::Ymodem, TTransferProtocol::Xmodem}) {
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1} << 20}) {
      SCOPED_TRACE("protocol " + std::to_string(static_cast<int>(protocol)) + ", " + std::to_string(size) +
                   " bytes");
      if (protocol == TTransferProtocol::Xmodem && size == 0) continue;  // XMODEM has no empty file
      // New folders for each round: a board.bin left from the round before would make the receiver
      // rename the new one.
      TTempDir sending, downloads;
      const std::string bytes = RandomBytes(size);
      WriteFile(sending.Path() / "board.bin", bytes);
      TChildProcess sender, receiver;
      std::string failure;
      ASSERT_TRUE(sender.Start(
          In(sending.Path(), TransferCommand({protocol, TTransferDirection::Send, {"board.bin"}})), failure))
          << failure;
      ASSERT_TRUE(receiver.Start(
          In(downloads.Path(), TransferCommand({protocol, TTransferDirection::Receive, {"board.bin"}})),
          failure))
          << failure;
      TRelay relay;
      relay.Run(sender, receiver);
      EXPECT_TRUE(ExitedWith(relay.SenderStatus, 0)) << relay.SenderMessages;
      EXPECT_TRUE(ExitedWith(relay.ReceiverStatus, 0)) << relay.ReceiverMessages;
      std::string got = ReadFile(downloads.Path() / "board.bin");
      if (protocol == TTransferProtocol::Xmodem) {
        // XMODEM sends whole blocks: the file comes padded with SUB to a multiple of 128.
        ASSERT_EQ(got.size() % 128, 0u);
        ASSERT_GE(got.size(), bytes.size());
        // One byte arrives as 128, so the 127 after it must all be SUB. The search starts past the
        // original length, since the data may itself contain SUB.
        EXPECT_EQ(got.find_first_not_of('\x1a', bytes.size()), std::string::npos);
        got.resize(bytes.size());
      }
      // Compared inside EXPECT_TRUE so that a mismatch does not print a megabyte of binary.
      EXPECT_TRUE(got == bytes) << "received " << got.size() << " bytes";
    }
  }
}

TEST(FileTransfer, ReceivedNamesStayInTheFolderAndReplaceNothing) {
  TTempDir sending, root;
  const fs::path downloads = root.Path() / "Downloads";
  fs::create_directory(downloads);
  fs::create_directory(sending.Path() / "dir");
  WriteFile(sending.Path() / "outside", "planted");
  WriteFile(sending.Path() / "dir" / "notes.txt", "new notes");
  WriteFile(downloads / "notes.txt", "my notes");

  // The cases share one downloads folder, and what is on disk is checked after the last.
  struct TCase {
    std::vector<std::string> SendArgs;  // as a hostile or careless host might run sz
    bool ReceiverSucceeds;
  } cases[] = {
      {{"sz", "--binary", "--full-path", "../outside"}, false},
      {{"sz", "--binary", "--full-path", "/etc/hostname"}, false},
      {{"sz", "--binary", "--overwrite", "notes.txt"}, true},
  };
  for (const auto& c : cases) {
    TChildProcess sender, receiver;
    std::string failure;
    ASSERT_TRUE(sender.Start(In(sending.Path() / "dir", c.SendArgs), failure)) << failure;
    // The default request is a ZMODEM receive that renames, the command a user gets without
    // choosing anything.
    ASSERT_TRUE(receiver.Start(In(downloads, TransferCommand({})), failure)) << failure;
    TRelay relay;
    relay.Run(sender, receiver);
    EXPECT_EQ(ExitedWith(relay.ReceiverStatus, 0), c.ReceiverSucceeds) << relay.ReceiverMessages;
  }
  // Where "../outside" would land if the receiver followed it from Downloads.
  EXPECT_FALSE(fs::exists(root.Path() / "outside"));
  EXPECT_FALSE(fs::exists(downloads / "hostname"));
  EXPECT_FALSE(fs::exists(root.Path() / "hostname"));
  EXPECT_EQ(ReadFile(downloads / "notes.txt"), "my notes") << "the sender's --overwrite does not decide";
  EXPECT_EQ(ReadFile(downloads / "notes.txt.0"), "new notes");
}

TEST(FileTransfer, CancelStopsBothEnds) {
  TTempDir sending, downloads;
  WriteFile(sending.Path() / "big.bin", RandomBytes(4 << 20));
  TChildProcess sender, receiver;
  std::string failure;
  ASSERT_TRUE(sender.Start(
      In(sending.Path(), TransferCommand({TTransferProtocol::Zmodem, TTransferDirection::Send, {"big.bin"}})),
      failure));
  ASSERT_TRUE(receiver.Start(In(downloads.Path(), TransferCommand({})), failure));
  TRelay relay;
  const auto start = steady_clock::now();
  // Cancels after 256 KB of a 4 MB file, well before the end.
  relay.Run(sender, receiver, 256 << 10);
  EXPECT_TRUE(relay.SenderStatus && relay.ReceiverStatus) << "both ended";
  EXPECT_FALSE(ExitedWith(relay.SenderStatus, 0));
  EXPECT_FALSE(ExitedWith(relay.ReceiverStatus, 0));
  // Half of the relay's own limit, so running into that limit cannot pass for a cancel.
  EXPECT_LT(steady_clock::now() - start, seconds(30));
  // A partial file may remain, and no file counts as 0 bytes; only a complete one fails.
  EXPECT_LT(fs::exists(downloads.Path() / "big.bin") ? fs::file_size(downloads.Path() / "big.bin") : 0,
            4u << 20);
}

TEST(FileTransfer, Commands) {
  // The fourth field of a request turns --rename into --overwrite. The "--" keeps names such as
  // "-b" from being read as options, and is absent when there are no names.
  const std::pair<TTransferRequest, std::vector<std::string>> cases[] = {
      {{}, {"rz", "--binary", "--restricted", "--rename"}},
      {{TTransferProtocol::Ymodem, TTransferDirection::Receive, {}, true},
       {"rb", "--binary", "--restricted", "--overwrite"}},
      {{TTransferProtocol::Xmodem, TTransferDirection::Receive, {"-u-boot.bin"}},
       {"rx", "--binary", "--restricted", "--rename", "--", "-u-boot.bin"}},
      {{TTransferProtocol::Zmodem, TTransferDirection::Send, {"a", "-b"}},
       {"sz", "--binary", "--", "a", "-b"}},
      {{TTransferProtocol::Xmodem, TTransferDirection::Send, {"u-boot.bin"}},
       {"sx", "--binary", "--", "u-boot.bin"}},
  };
  for (const auto& [request, argv] : cases) EXPECT_EQ(TransferCommand(request), argv);
}

}  // namespace
}  // namespace tavlin

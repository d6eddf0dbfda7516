// The transfer engine's small parts: lrzsz's messages read as progress, the line split at a ZMODEM
// start, and the choice of the download folder.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "comm/transfer_progress.h"
#include "comm/zmodem_start.h"
#include "platform/posix/transfer/download_folder.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

TEST(TransferMessages, ProgressAndReasonsWhereverTheChunksSplit) {
  // Progress lines end in a bare carriage return and are rewritten in place, while other messages
  // end in a newline. The second report must replace the first, so 1024 gives way to 295936, and
  // the closing refusal is kept as the last message, not as progress.
  const std::string messages =
      "rz waiting to receive.\r\nReceiving: board.bin.0\n\rBytes received:    1024/ 300000   BPS:619496 ETA "
      "00:00  \rBytes received:  295936/ 300000   BPS:74598566 ETA 00:00  \r\n"
      "rz: refused: name has ..\n";
  // Both ends are included, so the reader also gets an empty first or second chunk; substr at
  // exactly size() is valid and yields an empty view.
  for (std::size_t split = 0; split <= messages.size(); ++split) {
    TTransferMessages reader;
    reader.Feed(std::string_view(messages).substr(0, split));
    reader.Feed(std::string_view(messages).substr(split));
    EXPECT_EQ(reader.Progress().File, "board.bin.0");
    EXPECT_EQ(reader.Progress().Bytes, 295936u);
    EXPECT_EQ(reader.Progress().Total, 300000u);
    EXPECT_EQ(reader.Progress().FilesStarted, 1u);
    EXPECT_EQ(reader.LastMessage(), "rz: refused: name has ..");
  }
  TTransferMessages send;
  // The second name arrives with no byte report of its own, so the 9216 and 20000 of the first
  // file must both be dropped.
  send.Feed("Sending: a\nBytes Sent:   9216/ 20000   BPS:1\rSending: b\n");
  EXPECT_EQ(send.Progress().File, "b");
  EXPECT_EQ(send.Progress().Bytes, 0u) << "a new file starts from nothing";
  EXPECT_FALSE(send.Progress().Total);
  EXPECT_EQ(send.Progress().FilesStarted, 2u);
  TTransferMessages xmodem;  // rx knows no size
  xmodem.Feed("Bytes received:   4096   BPS:1\r");
  EXPECT_EQ(xmodem.Progress().Bytes, 4096u);
  EXPECT_FALSE(xmodem.Progress().Total);
}

TEST(ZmodemSplitter, TextBeforeTheHeaderAndTheHeaderOnToTheProgram) {
  // The literal is broken after \x18 because a hex escape takes in every hex digit that follows,
  // and B and 0 are hex digits.
  const std::string start =
      "**\x18"
      "B00000000000000\r\x8a\x11";
  const std::string stream = "$ sz board.bin\r\nrz\r" + start + "more";
  for (std::size_t split = 0; split <= stream.size(); ++split) {
    TZmodemSplitter splitter;
    std::string text, transfer;
    TZmodemStart found = TZmodemStart::None;
    for (std::string_view part :
         {std::string_view(stream).substr(0, split), std::string_view(stream).substr(split)}) {
      // Once a start is found the splitter is bypassed: everything later belongs to the transfer
      // program, as the trailing "more" shows.
      if (found != TZmodemStart::None) {
        transfer.append(part);
        continue;
      }
      auto s = splitter.Split(part);
      text.append(s.Text);
      found = s.Start;
      transfer += s.Transfer;
    }
    EXPECT_EQ(found, TZmodemStart::HostSends);
    EXPECT_EQ(transfer, start + "more") << "split at " << split;
    // A header begun in an earlier chunk had its first bytes shown already.
    const std::string before = "$ sz board.bin\r\nrz\r";
    EXPECT_EQ(text.substr(0, before.size()), before);
    // With a cut after "**", those two bytes may appear in the text and again in the transfer,
    // which must still hold the whole header. Six allows for "**", \x18 and "B00".
    EXPECT_LE(text.size(), before.size() + 6);
  }
  // Two asterisks alone are no header, so they come out in the same call.
  TZmodemSplitter plain;
  EXPECT_EQ(plain.Split("just ** text").Text, "just ** text");
}

TEST(DownloadFolder, SettingThenOwnXdgFolderThenTheSettingsFolder) {
  // The folder has to exist, since a missing one is passed over for the settings folder's
  // Downloads; the process id keeps parallel runs apart.
  const fs::path own = fs::temp_directory_path() / ("tavlin-dl-" + std::to_string(::getpid()));
  fs::create_directories(own);
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/root";
  struct TCase {
    TDownloadFolderSources Sources;
    fs::path Expected;
  } cases[] = {
      {{"/srv/in", own.string(), "", home, "/cfg"}, "/srv/in"},
      {{"in", "", "", home, "/cfg"}, "/cfg/in"},
      {{"", own.string(), "", home, "/cfg"}, own},
      {{"", "", own.string(), home, "/cfg"}, own},
      {{"", "relative/dir", "", home, "/cfg"}, "/cfg/Downloads"},
      {{"", "/no/such/folder", "", home, "/cfg"}, "/cfg/Downloads"},
      {{"", "", home, home, "/cfg"}, "/cfg/Downloads"},  // xdg-user-dir's answer when none is set
      {{"", "/", "", home, "/cfg"}, getuid() == 0 ? fs::path("/") : fs::path("/cfg/Downloads")},
  };
  for (const auto& c : cases) EXPECT_EQ(ChooseDownloadFolder(c.Sources), c.Expected);
  std::string why;
  // The parent "a" does not exist yet, so missing parents must be made too.
  EXPECT_TRUE(MakeDownloadFolder(own / "a" / "Downloads", why)) << why;
  EXPECT_TRUE(fs::is_directory(own / "a" / "Downloads"));
  // The mask leaves only the nine permission bits, which must equal 0700 exactly: nothing for
  // group or others.
  EXPECT_EQ(fs::status(own / "a" / "Downloads").permissions() & fs::perms::all, fs::perms::owner_all);
  fs::remove_all(own);
}

}  // namespace
}  // namespace tavlin

// The Transfer menu as the window runs it, over a transfer engine played by the test: the line the
// transfer's while it runs (its bytes not on the screen, the keys waiting), its progress and end on
// the status line, Cancel, the automatic receive's switch kept in Tavlin.ini, and the texts.
#include <gtest/gtest.h>

#include "platform/profile.h"
#include "platform/testing/recording_status_line.h"
#include "platform/testing/scripted_dialog_host.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

// A transfer without a program behind it. Tests set its fields directly: Out is what waits for the
// line, Got is what came from it, and Result decides when it is over.
class TFakeTransfer final : public ILineTransfer {
 public:
  std::string Got, Out;
  TTransferProgress Now{"f.bin", 10, 100, 1, 0};
  TTransferOutcome Result;
  // False plays a program that is behind with its input; the window must then leave new bytes in
  // the port.
  bool Takes = true;
  void FromLine(std::string_view bytes) override { Got += bytes; }
  bool TakesLine() const override { return Takes; }
  std::string_view ToLine() const override { return Out; }
  // Drops just the bytes the line took. With "block" waiting and 2 sent, "ock" remains for the
  // next round.
  void Sent(std::size_t count) override { Out.erase(0, count); }
  std::vector<pollfd> Watches() const override { return {}; }
  void Pump() override {}
  TTransferProgress Progress() const override { return Now; }
  // The cancel bytes join whatever is still waiting, after it and not in its place. The last field
  // of the result is text the host sent after the transfer, which the window has to give back to
  // the terminal.
  void Cancel() override {
    Out += TransferCancel;
    Result = {TTransferState::Cancelled, "", {}, "f.bin.part", {}, "prompt$ "};
  }
  // A result alone is not the end. While bytes wait for the line the transfer still holds it, so
  // the cancel sequence can go out first.
  bool Ended() const override { return Result.State != TTransferState::Running && Out.empty(); }
  const TTransferOutcome& Outcome() const override { return Result; }
};

// Starts a receive when the host's bytes hold "**START".
class TFakeTransfers final : public ILineTransfers {
 public:
  std::unique_ptr<TFakeTransfer> Running;
  // Points into the object Running owns, so that tests can reach it. It is valid until Finish
  // resets Running, and tests must not follow it after that.
  TFakeTransfer* Last = nullptr;
  bool Automatic = true;
  // Returns the part that is still the terminal's. "hi **START" gives back "hi " and starts a
  // transfer with the rest. During a transfer nothing is given back, and with Automatic off
  // everything is.
  std::string FromLine(std::string_view bytes) override {
    if (Running) {
      Running->FromLine(bytes);
      return {};
    }
    const std::size_t start = bytes.find("**START");
    if (start == std::string_view::npos || !Automatic) return std::string(bytes);
    Running = std::make_unique<TFakeTransfer>();
    Last = Running.get();
    Running->FromLine(bytes.substr(start));
    return std::string(bytes.substr(0, start));
  }
  // Succeeds at every call and keeps the file names, so a test can compare them with what the
  // dialog gave.
  bool Send(TTransferProtocol, const std::vector<std::string>& files, std::string&) override {
    Sent = files;
    Running = std::make_unique<TFakeTransfer>();
    Last = Running.get();
    return true;
  }
  // Fails at every call with a fixed reason, which the window is expected to show in its box.
  bool Receive(TTransferProtocol, const std::string&, std::string& failure) override {
    failure = "no such program";
    return false;
  }
  bool RawSend(const std::string&, std::string&) override { return false; }
  ILineTransfer* Current() override { return Running.get(); }
  std::string TakeStartFailure() override { return {}; }
  std::optional<TTransferOutcome> Finish() override {
    if (!Running || !Running->Ended()) return std::nullopt;
    // Copied before the reset, because Outcome returns a reference into the object that the next
    // line destroys.
    TTransferOutcome outcome = Running->Outcome();
    Running.reset();
    return outcome;
  }
  bool AutomaticReceive() const override { return Automatic; }
  void SetAutomaticReceive(bool on) override { Automatic = on; }
  std::string DownloadFolder() const override { return "/home/u/Downloads"; }
  std::vector<std::string> Sent;
};

class TransferWindowTest : public WindowTest {
 protected:
  // The window goes first: its close reaches the transfers, which are this fixture's own.
  void TearDown() override { Window.reset(); }
  // The null pointer fills the event loop's place, as these tests call PollComm themselves.
  // Clearing Comm.Written drops the modem string, so later checks see what the transfer and the
  // keyboard sent.
  void Start() {
    Host.ClientRect = TRect{0, 0, 640, 480};
    TTermWindowDeps deps{Host, Comm, Clock, Box, Bell, Settings, &Dialogs, nullptr, &Status};
    deps.Transfers = &Transfers;
    Window = std::make_unique<TTermWindow>(deps, Modes, TermCaption);
    Host.Create();
    Comm.Written.clear();
  }
  void Receive(std::string_view bytes) {
    Comm.Receive(bytes);
    Window->PollComm();
  }
  // Cuts the row at its first zero byte, which is where the received text ends. A row without one
  // is returned whole, because substr accepts npos as a length.
  std::string Row(int index) {
    const auto& text = L().At(index).Text();
    const std::string row(reinterpret_cast<const char*>(text.data()), text.size());
    return row.substr(0, row.find('\0'));
  }
  // Looks one level deep, at the items directly under each popup. A command that is not found also
  // gives false, so a check for true is needed to show that the item exists.
  bool Checked(int command) const {
    for (const TMenuItem& popup : Host.Menu.Popups)
      for (const TMenuItem& item : popup.Items)
        if (item.Command == command) return item.Checked;
    return false;
  }
  TFakeTransfers Transfers;
  TRecordingStatusLine Status;
  TScriptedDialogHost Dialogs;
};

TEST_F(TransferWindowTest, TheTransferHoldsTheLineUntilItEndsAndCancelReturnsIt) {
  Start();
  Receive("hi **START\x18zmodem");
  EXPECT_EQ(Row(0), "hi ") << "the host's text before the start only";
  ASSERT_TRUE(Window->Transferring());
  EXPECT_EQ(Transfers.Last->Got, "**START\x18zmodem");
  Receive("more\x18");
  EXPECT_EQ(Transfers.Last->Got, "**START\x18zmodemmore\x18");
  EXPECT_EQ(Row(0), "hi ");
  // What is typed waits; the transfer's own bytes go.
  Host.Send(WM_CHAR, 'k');
  Transfers.Last->Out = "ack";
  Window->PollComm();
  EXPECT_EQ(Comm.Written, "ack");
  EXPECT_EQ(Status[TStatusField::Transfer], "ZMODEM receive: f.bin 10 bytes of 100 bytes");
  EXPECT_TRUE(Window->WakeAfter().has_value()) << "the loop looks at the program while it runs";
  // A program that has not taken what came leaves the line's bytes in the port.
  Transfers.Last->Takes = false;
  // The poll inside Receive sees Takes as false and passes nothing on. The later poll delivers
  // "held" without a new Receive, which shows that the bytes had stayed in the port.
  Receive("held");
  EXPECT_EQ(Transfers.Last->Got.find("held"), std::string::npos);
  Transfers.Last->Takes = true;
  Window->PollComm();
  EXPECT_NE(Transfers.Last->Got.find("held"), std::string::npos);
  Command(CM_CANCELTRANSFER);
  // This one poll sends the cancel bytes, which empties Out and ends the transfer. It then shows
  // the host's remaining text and lets the waiting key go, in that order on the line.
  Window->PollComm();
  EXPECT_FALSE(Window->Transferring());
  EXPECT_EQ(Comm.Written, "ack" + std::string(TransferCancel) + "k") << "the key goes once the line is back";
  EXPECT_EQ(Row(0), "hi prompt$ ") << "what the host sent after the transfer is the terminal's";
  EXPECT_EQ(Status[TStatusField::Transfer], "ZMODEM receive cancelled; the partial file kept as f.bin.part");
  Receive("!");
  EXPECT_EQ(Row(0), "hi prompt$ !");
}

TEST_F(TransferWindowTest, ClosingTheWindowCancelsARunningTransferOnTheLine) {
  Start();
  Receive("**START");
  ASSERT_TRUE(Window->Transferring());
  Window->Destroy();
  // No poll follows Destroy, so closing has to send the cancel bytes itself, before the port is
  // closed.
  EXPECT_EQ(Comm.Written, TransferCancel);
  EXPECT_FALSE(Transfers.Running);
}

TEST_F(TransferWindowTest, ALineThatGoesAwayEndsTheTransfer) {
  Start();
  Receive("**START");
  ASSERT_TRUE(Window->Transferring());
  Transfers.Last->Out = "block";
  // With the port closed, "block" and the cancel bytes can never be sent. Ended needs an empty
  // Out, so the window must drop them or the transfer would hold on for good.
  V().Port.Close();
  Window->PollComm();
  EXPECT_FALSE(Window->Transferring()) << "cancelled, and what was for the line dropped with it";
  EXPECT_EQ(Comm.Written, "");
  EXPECT_EQ(Status[TStatusField::Transfer], "ZMODEM receive cancelled; the partial file kept as f.bin.part");
}

TEST_F(TransferWindowTest, SendTakesTheChosenFileAndAFailedStartIsTold) {
  Start();
  Dialogs.ExpectFileDialog(TFileDialogForm::Open, "/tmp/board.bin");
  Command(CM_SENDYMODEM);
  EXPECT_EQ(Transfers.Sent, std::vector<std::string>{"/tmp/board.bin"});
  ASSERT_EQ(Dialogs.FileRequests.size(), 1u);
  EXPECT_EQ(Dialogs.FileRequests[0].Caption, "Send by YMODEM");
  // One at a time: a second command while it runs is refused with a box, the first goes on.
  Command(CM_RECEIVEZMODEM);
  ASSERT_EQ(Box.Shown.size(), 1u);
  EXPECT_NE(Box.Shown[0].find("cancel it first"), std::string::npos);
  // Ends the transfer by hand. Out is empty, so the next poll finds it ended and finishes it,
  // which also clears the way for the receive command below.
  Transfers.Last->Result = {TTransferState::Done, "", {"/tmp/board.bin"}, "", {}, ""};
  Window->PollComm();
  // A send names its file without a folder; the download folder belongs to the text of a receive.
  EXPECT_EQ(Status[TStatusField::Transfer], "YMODEM send done: /tmp/board.bin");
  Command(CM_RECEIVEYMODEM);
  ASSERT_EQ(Box.Shown.size(), 2u);
  EXPECT_NE(Box.Shown[1].find("Cannot start the YMODEM receive:\nno such program"), std::string::npos);
}

TEST_F(TransferWindowTest, TheAutomaticReceiveSwitchShowsItsMarkAndIsSaved) {
  Start();
  EXPECT_TRUE(Checked(CM_AUTOZMODEM));
  // The command turns the switch round. It was on at the start, so this turns it off.
  Command(CM_AUTOZMODEM);
  EXPECT_FALSE(Checked(CM_AUTOZMODEM));
  // The default is empty, so "off" can come only from the file and was written by the command
  // itself, while the window is still open.
  EXPECT_EQ(GetPrivateProfileString(TransfersSection, "Automatic ZMODEM", "", 16, std::string("Tavlin.ini")),
            "off");
  Receive("**START");
  EXPECT_FALSE(Window->Transferring());
  EXPECT_EQ(Row(0), "**START") << "shown as text";
  std::vector<std::string> problems;
  EXPECT_FALSE(ReadTransferKeys(ReadPrivateProfile("Tavlin.ini"), problems).AutomaticReceive);
  EXPECT_TRUE(problems.empty());
}

TEST(TransferKeys, ReadWithTheirDefaultsAndABadValueTold) {
  struct Case {
    const char* ini;
    std::string folder;
    bool automatic;
    std::size_t problems;
  };
  // A missing key means automatic receive is on. "OFF" shows that letter case does not matter. A
  // bad value such as "maybe" is reported as one problem and leaves the default in force.
  const Case cases[] = {
      {"", "", true, 0},
      {"[Transfers]\nDownload Folder=/srv/in\nAutomatic ZMODEM=OFF\n", "/srv/in", false, 0},
      {"[Transfers]\nAutomatic ZMODEM=on\n", "", true, 0},
      {"[Transfers]\nAutomatic ZMODEM=maybe\n", "", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    // The profile text is built in memory and marked as read, so these cases need no file on disk.
    TProfileText ini{"Tavlin.ini", TProfileText::TState::Read, c.ini, ""};
    std::vector<std::string> problems;
    const TTransferKeys keys = ReadTransferKeys(ini, problems);
    EXPECT_EQ(keys.DownloadFolder, c.folder);
    EXPECT_EQ(keys.AutomaticReceive, c.automatic);
    EXPECT_EQ(problems.size(), c.problems);
  }
}

TEST(TransferTexts, ProgressAndOutcome) {
  EXPECT_EQ(ByteCountText(0), "0 bytes");
  EXPECT_EQ(ByteCountText(1), "1 byte");
  // Counts in steps of 1024 with one decimal: 1536 / 1024 is 1.5 KiB, and 3 shifted left by 20
  // bits is 3.0 MiB. Below 1024 the plain count is shown, with "byte" for 1.
  EXPECT_EQ(ByteCountText(1536), "1.5 KiB");
  EXPECT_EQ(ByteCountText(std::size_t{3} << 20), "3.0 MiB");
  // The total is unknown, so the "of" part is left out. The last number is the rate, 1024 bytes a
  // second; the window test above has a rate of 0 and shows none.
  EXPECT_EQ(TransferProgressText("XMODEM send", {"a.bin", 2048, std::nullopt, 1, 1024}),
            "XMODEM send: a.bin 2.0 KiB, 1.0 KiB/s");
  EXPECT_EQ(TransferProgressText("ZMODEM receive", {}),
            "ZMODEM receive: waiting for the other end (Cancel Transfer stops)");
  // The folder is named only after a successful receive that brought files. A failure gives the
  // reason first, then the files that did arrive, then the partial file, and leaves out the parts
  // that are empty.
  const struct {
    TTransferOutcome outcome;
    const char* want;
  } ends[] = {
      {{TTransferState::Done, "", {"a", "b"}, "", {}, ""}, "ZMODEM receive done: a, b in /dl"},
      {{TTransferState::Done, "", {}, "", {}, ""}, "ZMODEM receive done: no file"},
      {{TTransferState::Failed, "rz: refused", {"a"}, "b.part", {}, ""},
       "ZMODEM receive failed: rz: refused; received a; the partial file kept as b.part"},
      {{TTransferState::Cancelled, "", {}, "", {}, ""}, "ZMODEM receive cancelled"},
  };
  for (const auto& e : ends) EXPECT_EQ(TransferOutcomeText("ZMODEM receive", e.outcome, "/dl"), e.want);
}

}  // namespace
}  // namespace tavlin::testing

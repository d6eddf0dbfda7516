// The status line as the window keeps it: the port, its line and state, the input mode, brought up
// to date by every poll; a failed open told once on the error stream.
#include "platform/testing/recording_event_loop.h"
#include "platform/testing/recording_status_line.h"
#include "platform/testing/scripted_dialog_host.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

// The in-memory port with a device that can be pulled.
class TPullableComm final : public TInMemoryComm {
 public:
  // Set by a test to pull the device out, and cleared to plug it in again.
  bool Pulled = false;
  // True only while the port is still open. Once the window has closed the port this answers
  // false, even with the device still pulled.
  bool DeviceGone(int id) const override { return Pulled && IsOpen(id); }
};

class StatusTest : public ::testing::Test {
 protected:
  // Opens the port and sets the terminal up, so a test must arrange the port's devices, errors and
  // missing entries before calling it. The poll at the end brings the status line up to date for
  // the first checks.
  void Start() {
    Host.ClientRect = TRect{0, 0, 640, 480};
    // The last argument stands in for the error stream: it keeps each warning as one string, so
    // tests can check both the text and how often it was told.
    TTermWindowDeps deps{
        Host,     Comm,     Clock, Box,   Bell,
        Settings, &Dialogs, &Loop, &Line, [this](const std::string& text) { Warnings.push_back(text); }};
    Window = std::make_unique<TTermWindow>(deps, Modes, TermCaption);
    Host.Create();
    Window->PollComm();
  }
  const std::string& Field(TStatusField f) const { return Line[f]; }
  void Command(int id) { Host.Send(WM_COMMAND, static_cast<uint32_t>(id)); }

  TempDir Dir;
  TRecordingWindowHost Host;
  TPullableComm Comm;
  TFakeClock Clock;
  TScriptedBox Box;
  TCountingBell Bell;
  TTermSettings Settings;
  TScriptedDialogHost Dialogs;
  TRecordingEventLoop Loop;
  TRecordingStatusLine Line;
  std::vector<std::string> Warnings;
  TTermModes Modes;
  // Declared after the doubles and the folder, so it is destroyed before them. Members go in
  // reverse order, and the window still uses these objects while it closes.
  std::unique_ptr<TTermWindow> Window;
  TTermWindowView V() { return TTermWindowView(*Window); }
};

TEST_F(StatusTest, TheTerminalItsEncodingEmulationAndSizeFollowEverySwitch) {
  Start();
  EXPECT_EQ(Field(TStatusField::Terminal), "GB2312, Tavlin 80x60");
  // The steps build on each other. The first four encodings bring the ANSI emulation and its 80x24
  // screen without changing the emulation chosen, so HZ falls back to Tavlin and 80x60. After the
  // last step ANSI is the choice itself, and HZ stays on it.
  const std::pair<int, const char*> steps[] = {
      {CM_ENCODING_GBK, "GBK, ANSI 80x24"},         {CM_ENCODING_BIG5, "Big5, ANSI 80x24"},
      {CM_ENCODING_GB18030, "GB18030, ANSI 80x24"}, {CM_ENCODING_UTF8, "UTF-8, ANSI 80x24"},
      {CM_ENCODING_HZ, "HZ, Tavlin 80x60"},         {CM_EMULATION_ANSI, "HZ, ANSI 80x24"},
  };
  for (const auto& [command, text] : steps) {
    Command(command);
    Window->PollComm();
    EXPECT_EQ(Field(TStatusField::Terminal), text);
  }
}

TEST_F(StatusTest, AnOpenPortItsLineAndTheInputMode) {
  // Index 0 is Com1. The name is set before Start because the port is opened there.
  Comm.Devices[0] = "/dev/ttyUSB0";
  Start();
  EXPECT_EQ(Field(TStatusField::Port), "Com1 /dev/ttyUSB0");
  EXPECT_EQ(Field(TStatusField::Line), "2400 8N1");
  EXPECT_EQ(Field(TStatusField::PortState), "open");
  EXPECT_EQ(Field(TStatusField::LostBytes), "");
  EXPECT_EQ(Field(TStatusField::InputMode), "Off HZ");
  EXPECT_TRUE(Warnings.empty());
  // Idle polls change nothing, and hand the status line nothing.
  const std::size_t changes = Line.Changes.size();
  for (int i = 0; i < 5; ++i) Window->PollComm();
  EXPECT_EQ(Line.Changes.size(), changes);
}

TEST_F(StatusTest, CharactersThatCouldNotBeSentRingTheBellAndAreCountedSinceTheStart) {
  Start();
  // Set-up has already written to the port, so the check at the end compares with this text and
  // not with an empty one.
  const std::string written = Comm.Written;
  struct Step {
    uint32_t count;
    int beeps;
    const char* shown;
  };
  // The beeps are running totals, one for each message with a count above zero and not one for
  // each character. After counts of 1 and 2 there are two beeps, while the field shows 1 + 2 = 3.
  const std::vector<Step> steps = {
      {0, 0, ""},  // nothing left out: no bell, no field
      {1, 1, "1 character not sent"},
      {2, 2, "3 characters not sent"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.count);
    Host.Send(WM_CHARSNOTSENT, s.count);
    EXPECT_EQ(Bell.Beeps, s.beeps);
    EXPECT_EQ(Field(TStatusField::NotSent), s.shown);
  }
  // Polls keep the count; nothing went to the line.
  Window->PollComm();
  EXPECT_EQ(Field(TStatusField::NotSent), "3 characters not sent");
  EXPECT_EQ(Comm.Written, written);
}

TEST_F(StatusTest, TheInputModeAsEachCommandLeavesIt) {
  Start();
  // Auto HZ comes a second time at the end so that the right button below has a mode to switch
  // off.
  const std::pair<int, const char*> steps[] = {
      {CM_HZON, "HZ on"}, {CM_AUTOHZ, "Auto HZ"}, {CM_OFFHZ, "Off HZ"}, {CM_AUTOHZ, "Auto HZ"}};
  for (const auto& [command, mode] : steps) {
    Command(command);
    Window->PollComm();
    EXPECT_EQ(Field(TStatusField::InputMode), mode);
  }
  // A press of the right button leaves HZ input, the same result as the Off HZ command.
  Host.Send(WM_RBUTTONDOWN);
  Window->PollComm();
  EXPECT_EQ(Field(TStatusField::InputMode), "Off HZ");
}

TEST_F(StatusTest, BytesTheDeviceLostAreShownWithTheirCount) {
  Start();
  // Losing bytes is not an error of the port: the count gets a field of its own and the state must
  // still read open.
  Comm.LostBytes = 12;
  Window->PollComm();
  EXPECT_EQ(Field(TStatusField::LostBytes), "12 bytes lost");
  EXPECT_EQ(Field(TStatusField::PortState), "open");
}

TEST_F(StatusTest, AFailedOpenSaysWhyOnTheLineAndOnceOnTheErrorStream) {
  TOpenError busy;
  busy.Failure = TOpenFailure::InUse;
  busy.HolderPid = 1234;
  Comm.OpenErrors[0] = busy;
  Start();
  EXPECT_EQ(V().Port.PortId(), NoPort);
  EXPECT_EQ(Field(TStatusField::PortState), "not open: in use by PID 1234");
  // The speed and format belong to an open port, so the field is empty while there is none.
  EXPECT_EQ(Field(TStatusField::Line), "");
  // The polls go on seeing the same failed state, yet the warning count must stay at one: telling
  // is tied to the attempt to open, not to the poll.
  for (int i = 0; i < 3; ++i) Window->PollComm();
  EXPECT_EQ(Warnings, std::vector<std::string>{"Com1 /dev/ttyS0: not open: in use by PID 1234"});

  // Configure tries again: a new failure is told again; then the port opens.
  Dialogs.ExpectDialog("CONFIGURE", true);
  Command(CM_CONFIGURE);
  Window->PollComm();
  EXPECT_EQ(Warnings.size(), 2u);
  // Takes the scripted error away, so the next attempt succeeds. Success adds no warning, and the
  // total stays at two.
  Comm.OpenErrors[0].reset();
  Dialogs.ExpectDialog("CONFIGURE", true);
  Command(CM_CONFIGURE);
  Window->PollComm();
  EXPECT_EQ(Field(TStatusField::PortState), "open");
  EXPECT_EQ(Field(TStatusField::Line), "2400 8N1");
  EXPECT_EQ(Warnings.size(), 2u);
}

TEST_F(StatusTest, ConfigureShowsTheNewPortAndLineAtOnce) {
  // Com2, at index 1, has no device, so choosing it further down must fail. Com1 is not touched by
  // this.
  Comm.Missing[1] = true;
  Start();
  Dialogs.ExpectDialog("CONFIGURE", true, [](TDialogEdits& e) { e.Click(104); });  // 9600
  Command(CM_CONFIGURE);
  Window->PollComm();
  EXPECT_EQ(Field(TStatusField::Line), "9600 8N1");
  Dialogs.ExpectDialog("CONFIGURE", true, [](TDialogEdits& e) { e.Click(109); });  // Com2
  Command(CM_CONFIGURE);
  Window->PollComm();
  EXPECT_EQ(Field(TStatusField::Port), "Com2 /dev/ttyS1");
  EXPECT_EQ(Field(TStatusField::PortState), "not open: no such device");
  // A single warning: changing the speed on Com1 told nothing, and the failed open names the new
  // port and device.
  EXPECT_EQ(Warnings, std::vector<std::string>{"Com2 /dev/ttyS1: not open: no such device"});
}

TEST_F(StatusTest, ADeviceThatGoesAwayStaysShownAsGoneUntilConfigureOpensItAgain) {
  Start();
  // These bytes are still waiting when the device goes, so the first poll meets both the data and
  // the loss.
  Comm.Receive("bye");
  Comm.Pulled = true;
  Window->PollComm();
  EXPECT_EQ(Field(TStatusField::PortState), "device gone");
  Window->PollComm();  // the port is let go now
  ASSERT_EQ(V().Port.PortId(), NoPort);
  // By now the port is closed and DeviceGone answers false, so the state shown has to be
  // remembered and cannot be asked of the port again.
  EXPECT_EQ(Field(TStatusField::PortState), "device gone");
  EXPECT_EQ(Field(TStatusField::Line), "");
  // Plugged in again, and opened by Configure.
  Comm.Pulled = false;
  Dialogs.ExpectDialog("CONFIGURE", true);
  Command(CM_CONFIGURE);
  Window->PollComm();
  EXPECT_EQ(Field(TStatusField::PortState), "open");
  // A device that disappears is shown on the status line but is not a failed open, so the error
  // stream gets nothing.
  EXPECT_TRUE(Warnings.empty());
}

TEST_F(StatusTest, AWindowWithoutAStatusLineOrErrorStreamWorksAsBefore) {
  Comm.OpenFails = true;
  // The arguments stop at Settings, so the window gets no dialogs, loop, status line or warning
  // function. The failed open then has nowhere to be reported, and that must not disturb set-up or
  // the poll.
  TTermWindow w(TTermWindowDeps{Host, Comm, Clock, Box, Bell, Settings}, Modes, TermCaption);
  Host.Create();
  w.PollComm();
  EXPECT_EQ(TTermWindowView(w).Port.PortId(), NoPort);
}

}  // namespace
}  // namespace tavlin::testing

namespace tavlin::testing {
namespace {

TEST(NotSentCountTest, CountsSinceTheStartAndShowsAtOnce) {
  TRecordingStatusLine line;
  // Uses the report without a window, and with a null error stream. No poll comes between the
  // counts, so the field has to change within the call itself.
  TStatusReport report(&line, nullptr);
  report.CountNotSent(0);
  EXPECT_EQ(line[TStatusField::NotSent], "") << "nothing dropped, nothing shown";
  report.CountNotSent(1);
  EXPECT_EQ(line[TStatusField::NotSent], "1 character not sent");
  report.CountNotSent(2);
  EXPECT_EQ(line[TStatusField::NotSent], "3 characters not sent");
}

}  // namespace
}  // namespace tavlin::testing

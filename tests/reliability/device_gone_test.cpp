// A port whose device goes away while the window runs: the window reads what the device had sent,
// then lets the port go (its port link then holds no port), so that opening the port again works once the
// device is back. With the real driver on a pseudo-terminal, and with a scripted one. The real
// driver, unless told "Reconnect=0", waits for the device itself: the window keeps its port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "app/term_window.h"
#include "app/term_window_view.h"
#include "comm/port.h"
#include "platform/posix/termios_comm.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/in_memory_comm.h"
#include "platform/testing/recording_status_line.h"
#include "platform/testing/recording_window_host.h"
#include "tests/support/files.h"
#include "tests/support/processes.h"
#include "tests/support/pty.h"

namespace tavlin::testing {
namespace {

class TQuietBox final : public IMessageBox {
 public:
  int MessageBox(std::string_view, std::string_view, unsigned) override { return IDNO; }
};

class TNoBell final : public TBell {
 public:
  void MessageBeep(unsigned) override {}
};

// The in-memory port with a device that can be pulled.
class TPullableComm final : public TInMemoryComm {
 public:
  bool Pulled = false;
  bool DeviceGone(int id) const override { return Pulled && IsOpen(id); }
};

// A window on the recording layer, in a folder of its own (the settings file lives there).
struct TWindowRig {
  explicit TWindowRig(ICommDriver& comm) : Dir("device-gone"), Old(fs::current_path()) {
    fs::current_path(Dir.Path());
    Window = std::make_unique<TTermWindow>(
        TTermWindowDeps{Host, comm, Clock, Box, Bell, Settings, nullptr, nullptr, &Status}, Modes,
        TermCaption);
    Host.Create();
  }
  ~TWindowRig() {
    Window.reset();
    fs::current_path(Old);
  }
  TTermWindowView V() const { return TTermWindowView(*Window); }
  std::string Row(int row) const {
    const auto& text = V().Lines->At(row - 1).Text();
    return std::string(reinterpret_cast<const char*>(text.data()));
  }
  TTempDir Dir;
  fs::path Old;
  TRecordingWindowHost Host;
  TFakeClock Clock;
  TQuietBox Box;
  TNoBell Bell;
  TTermSettings Settings;
  TRecordingStatusLine Status;
  TTermModes Modes;
  std::unique_ptr<TTermWindow> Window;
};

TEST(DeviceGone, LastBytesAreShownThenThePortIsClosedOnce) {
  TPullableComm comm;
  TWindowRig rig(comm);
  ASSERT_EQ(TTermWindowView(*rig.Window).Port.PortId(), 0);
  comm.Receive("bye");
  comm.Pulled = true;
  rig.Window->PollComm();
  EXPECT_EQ(rig.Row(1), "bye") << "what the device sent before it went is not lost";
  EXPECT_EQ(TTermWindowView(*rig.Window).Port.PortId(), 0) << "closed only once nothing is left to read";
  rig.Window->PollComm();
  EXPECT_EQ(TTermWindowView(*rig.Window).Port.PortId(), NoPort);
  EXPECT_EQ(comm.CloseCalls, std::vector<int>{0});
  rig.Window->PollComm();
  EXPECT_EQ(comm.CloseCalls.size(), 1u);
}

TEST(DeviceGone, AnIdlePortThatIsStillThereStaysOpen) {
  TPullableComm comm;
  TWindowRig rig(comm);
  for (int i = 0; i < 3; ++i) rig.Window->PollComm();
  EXPECT_EQ(TTermWindowView(*rig.Window).Port.PortId(), 0);
  EXPECT_TRUE(comm.CloseCalls.empty());
}

// The real driver: COM1 is a symbolic link to a pseudo-terminal, as a udev name points at whichever
// adapter is plugged in.
struct TPluggedRig {
  explicit TPluggedRig(bool reconnect) : Links("device-link"), Link(Links / "ttyCOM1") {
    Far = std::make_unique<TPty>();
    EXPECT_TRUE(Far->Ok());
    fs::create_symlink(Far->SlavePath(), Link);
    TPortMap map;
    map.Devices[0] = Link.string();
    map.NoReconnect[0] = !reconnect;
    Comm = std::make_unique<TTermiosComm>(map);
    Window = std::make_unique<TWindowRig>(*Comm);
  }
  int16_t Id() const { return TTermWindowView(*Window->Window).Port.PortId(); }
  // Polls as the window's loop does until done() or about five seconds have passed.
  template <typename F>
  bool PollUntil(F done) {
    for (int i = 0; i < 500 && !done(); ++i) {
      Window->Window->PollComm();
      std::this_thread::sleep_for(milliseconds(10));
    }
    return done();
  }
  void Unplug() {
    Far->Hangup();
    fs::remove(Link);
  }
  void Plug() {
    Far = std::make_unique<TPty>();
    ASSERT_TRUE(Far->Ok());
    fs::create_symlink(Far->SlavePath(), Link);
  }
  TTempDir Links;
  fs::path Link;
  std::unique_ptr<TPty> Far;
  std::unique_ptr<TTermiosComm> Comm;
  std::unique_ptr<TWindowRig> Window;
};

TEST(DeviceGone, RealPortIsReopenedByItselfWhenTheDeviceIsBack) {
  TPluggedRig rig(true);
  ASSERT_EQ(rig.Id(), 0);
  ASSERT_TRUE(rig.Far->WaitFor("ATZ\r", milliseconds(5000)));
  ASSERT_TRUE(rig.Far->WriteAll("still here"));
  ASSERT_TRUE(rig.PollUntil([&] { return rig.Window->Row(1) == "still here"; }));

  rig.Unplug();
  ASSERT_TRUE(rig.PollUntil([&] { return rig.Comm->PortCondition("Com1").State == TPortState::Waiting; }));
  EXPECT_EQ(rig.Id(), 0) << "the window keeps its port while the driver waits";
  rig.Window->Window->PollComm();
  EXPECT_EQ(rig.Window->Status[TStatusField::PortState], "waiting for " + rig.Link.string());
  rig.Plug();
  ASSERT_TRUE(rig.PollUntil([&] { return rig.Comm->PortCondition("Com1").State == TPortState::Open; }));
  EXPECT_EQ(rig.Id(), 0);
  rig.Window->Window->PollComm();
  EXPECT_EQ(rig.Window->Status[TStatusField::PortState], "open");
  rig.Window->Window->WriteToPort("hello again");
  EXPECT_TRUE(rig.Far->WaitFor("hello again", milliseconds(5000))) << rig.Far->Received();
  ASSERT_TRUE(rig.Far->WriteAll(" back"));
  EXPECT_TRUE(rig.PollUntil([&] { return rig.Window->Row(1) == "still here back"; })) << rig.Window->Row(1);
}

TEST(DeviceGone, RealPortWithReconnectOffIsLetGoAndOpensAgainWhenTheDeviceIsBack) {
  TPluggedRig rig(false);
  ASSERT_EQ(rig.Id(), 0);
  ASSERT_TRUE(rig.Far->WaitFor("ATZ\r", milliseconds(5000)));
  rig.Far->Hangup();
  EXPECT_TRUE(rig.PollUntil([&] { return rig.Id() == NoPort; }));
  // Keys typed meanwhile go nowhere and harm nothing.
  rig.Window->Window->WriteToPort("lost");

  fs::remove(rig.Link);
  rig.Plug();
  // What the Configuration dialog does when no port is open.
  TTermWindowView(*rig.Window->Window).Port.Open();
  ASSERT_EQ(rig.Id(), 0);
  rig.Window->Window->WriteToPort("hello again");
  EXPECT_TRUE(rig.Far->WaitFor("hello again", milliseconds(5000))) << rig.Far->Received();
}

}  // namespace
}  // namespace tavlin::testing

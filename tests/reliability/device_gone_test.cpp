// A port whose device goes away while the window runs: the window reads what the device had sent,
// then lets the port go (CommId becomes NoPort), so that opening the port again works once the
// device is back. With the real driver on a pseudo-terminal, and with a scripted one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "app/term_window.h"
#include "app/term_window_view.h"
#include "comm/port.h"
#include "platform/posix/termios_comm.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/in_memory_comm.h"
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
    Window = std::make_unique<TTermWindow>(TTermWindowDeps{Host, comm, Clock, Box, Bell, Settings}, Modes,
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
TEST(DeviceGone, RealPortIsLetGoAndOpensAgainWhenTheDeviceIsBack) {
  TTempDir links("device-link");
  const fs::path link = links / "ttyCOM1";
  auto first = std::make_unique<TPty>();
  ASSERT_TRUE(first->Ok());
  fs::create_symlink(first->SlavePath(), link);
  TPortMap map;
  map.Devices[0] = link.string();
  TTermiosComm comm(map);
  TWindowRig rig(comm);
  ASSERT_EQ(TTermWindowView(*rig.Window).Port.PortId(), 0);
  ASSERT_TRUE(first->WaitFor("ATZ\r", milliseconds(5000)));
  ASSERT_TRUE(first->WriteAll("still here"));
  for (int i = 0; i < 100 && rig.Row(1) != "still here"; ++i) {
    rig.Window->PollComm();
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_EQ(rig.Row(1), "still here");

  first->Hangup();
  for (int i = 0; i < 50 && TTermWindowView(*rig.Window).Port.PortId() != NoPort; ++i) {
    rig.Window->PollComm();
    std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_EQ(TTermWindowView(*rig.Window).Port.PortId(), NoPort);
  // Keys typed meanwhile go nowhere and harm nothing.
  rig.Window->WriteToPort("lost");

  TPty second;
  ASSERT_TRUE(second.Ok());
  fs::remove(link);
  fs::create_symlink(second.SlavePath(), link);
  // What the Configuration dialog does when no port is open.
  TTermWindowView(*rig.Window).Port.Open();
  ASSERT_EQ(TTermWindowView(*rig.Window).Port.PortId(), 0);
  rig.Window->WriteToPort("hello again");
  EXPECT_TRUE(second.WaitFor("hello again", milliseconds(5000))) << second.Received();
}

}  // namespace
}  // namespace tavlin::testing

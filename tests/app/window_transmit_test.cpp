// Every writer of the window with a full transmit queue: what the line does not take waits, whole
// and in order, and goes out as the line takes bytes again. Nothing is dropped, and a full queue
// rings no bell and counts nothing (those are for characters the line cannot carry at all).
#include <fstream>
#include <functional>

#include "platform/testing/recording_event_loop.h"
#include "platform/testing/scripted_dialog_host.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

class WindowTransmitTest : public WindowWithDialogsTest {
 protected:
  void Start() {
    WindowWithDialogsTest::Start();
    ASSERT_GE(V().Port.PortId(), 0);
    // The modem's initial sequence of the set-up is on the line already.
    Comm.Pending.clear();
    // Room for four bytes, and a line that takes nothing more until the test lets it.
    Comm.HoldTransmit = true;
    Comm.TxCapacity = 4;
    Comm.DrainPerPump = 0;
  }
  // The line takes bytes again: the driver hands its queue on, the window's polls move the rest.
  void Drain() {
    Comm.DrainPerPump = SIZE_MAX;
    for (int i = 0; i < 1000 && (Window->PasteWaiting() || !Comm.Pending.empty()); ++i) {
      Comm.PumpTransmit(V().Port.PortId());
      Window->PollComm();
    }
  }
  void Type(std::string_view bytes) {
    for (unsigned char c : bytes) Host.Send(WM_CHAR, c);
  }
};

struct TWriterCase {
  const char* Name;
  std::function<void()> Write;
  std::string Expected;
};

TEST_F(WindowTransmitTest, EveryWriterWaitsForRoomAndLosesNothing) {
  const std::vector<TWriterCase> cases = {
      {"typed keys", [this] { Type("abcdef"); }, "abcdef"},
      {"cursor keys",
       [this] {
         Host.Send(WM_KEYDOWN, VK_LEFT);
         Host.Send(WM_KEYDOWN, VK_RIGHT);
       },
       "\x1b[D\x1b[C"},
      // An input method's committed text arrives as the GB2312 bytes of its characters.
      {"committed text", [this] { Type("\xc4\xe3\xba\xc3"); }, "\xc4\xe3\xba\xc3"},
      {"paste", [this] { Window->Paste("hello\nworld"); }, "hello\rworld"},
      {"modem init",
       [this] {
         Settings.ModemInit = "ATZ E1";
         Command(CM_INITMODEM);
       },
       "ATZ E1\r"},
      {"dial",
       [this] {
         Dialogs.ExpectDialog("DIAL", true, [](TDialogEdits& e) {
           e.Type(101, "ATDT");
           e.Type(102, "5551234");
         });
         Command(CM_DIAL);
       },
       "ATDT5551234\r\n"},
      // The dump waits inside its command, the line taking a byte each time the loop sleeps.
      {"dump line",
       [this] {
         std::ofstream("dump.txt", std::ios::binary) << "a dumped line\r\nand one more\r\n";
         Comm.DrainPerPump = 1;
         for (int i = 0; i < 1000; ++i)
           Loop.Arriving.push_back([this] { Comm.PumpTransmit(V().Port.PortId()); });
         Dialogs.ExpectFileDialog(TFileDialogForm::Open, (Dir.Path / "dump.txt").string());
         Command(CM_FILEDUMP);
       },
       "a dumped line\rand one more\r"},
  };
  for (const TWriterCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Start();
    c.Write();
    // The queue took what fits; the rest waits.
    EXPECT_EQ(Comm.Written, c.Expected.substr(0, Comm.Written.size()));
    EXPECT_GE(Comm.Written.size(), std::min<std::size_t>(4, c.Expected.size()));
    Drain();
    EXPECT_EQ(Comm.Written, c.Expected);
    EXPECT_EQ(Bell.Beeps, 0);
    Window.reset();
    std::filesystem::remove(Dir.Path / "Tavlin.ini");  // the next window starts from the defaults
    Settings = TTermSettings{};
    Bell.Beeps = 0;
    Loop.Arriving.clear();
    Loop.Quit = false;
  }
}

// The fault this mends: with four bytes of room, typing "abcdef" put "abcd" on the line and lost
// "ef" without a word.
TEST_F(WindowTransmitTest, TypingIntoAFullQueueLosesNothing) {
  Start();
  Type("abcdef");
  EXPECT_EQ(Comm.Written, "abcd");
  EXPECT_TRUE(Window->PasteWaiting());
  Drain();
  EXPECT_EQ(Comm.Written, "abcdef");
}

// Writers mixed: each waits behind what was made before it.
TEST_F(WindowTransmitTest, WritersMixedKeepTheOrderTheyWereMadeIn) {
  Start();
  Type("abcdef");
  Window->Paste("PASTE");
  Type("g");
  Settings.ModemInit = "AT";
  Command(CM_INITMODEM);
  Comm.DrainPerPump = 3;
  Comm.PumpTransmit(V().Port.PortId());
  Window->PollComm();
  Type("h");
  Drain();
  EXPECT_EQ(Comm.Written, "abcdefPASTEgAT\rh");
}

}  // namespace
}  // namespace tavlin::testing

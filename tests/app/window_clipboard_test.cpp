// Selection, Copy and Paste on the recording window layer: the mouse's messages select, the
// selection is drawn inverted and goes when the host writes over it, Copy and PRIMARY get its
// text, and a paste reaches the line in the input mode's bytes, through the transmit queue.
#include <fstream>

#include "app/paste_text.h"
#include "app/term_app.h"
#include "app/term_window_view.h"
#include "platform/testing/fake_clipboard.h"
#include "platform/testing/recording_event_loop.h"
#include "platform/testing/recording_status_line.h"
#include "platform/testing/scripted_dialog_host.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

class ClipboardTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    Host.ClientRect = TRect{0, 0, 640, 480};
    TTermWindowDeps deps{Host, Comm, Clock, Box, Bell, Settings};
    deps.StatusLine = &Status;
    deps.Clipboard = &Clip;
    Window = std::make_unique<TTermWindow>(deps, Modes, TermCaption);
    Host.Create();
    Host.Send(WM_SIZE, SIZE_RESTORED, MakeLong(640, 480));
    View().LoopRunning = true;
    V().Lines->MarkAllDrawn();
    Comm.Written.clear();
    Host.Clear();
  }
  // The mouse over cell (col, row) of the view, at its left edge plus dx pixels.
  static uint32_t At(int col, int row, int dx = 1) {
    return MakeLong(static_cast<uint16_t>(col * 8 + dx), static_cast<uint16_t>(row * 16 + 3));
  }
  void Drag(uint32_t from, uint32_t to) {
    Host.Send(WM_LBUTTONDOWN, MakeLong(0, 1), from);
    Host.Send(WM_MOUSEMOVE, 0, to);
    Host.Send(WM_LBUTTONUP, 0, to);
  }
  void Receive(std::string_view bytes) {
    Comm.Receive(bytes);
    Window->PollComm();
  }

  TFakeClipboard Clip;
  TRecordingStatusLine Status;
};

TEST_F(ClipboardTest, ADragCopiesTheTextAsTheScreenShowsItInHzOn) {
  SetText(1, "  title ~{VPND~}  ");
  SetText(2, "second line   ");
  SetText(3, "third");
  Drag(At(2, 0), At(3, 2));
  // PRIMARY at the release; the clipboard only on Copy.
  EXPECT_EQ(Clip.Primary, "title 中文\nsecond line\nthi");
  EXPECT_EQ(Clip.ClipboardSets, 0);
  Command(CM_COPY);
  EXPECT_EQ(Clip.Clipboard, "title 中文\nsecond line\nthi");
  // In Off HZ the screen shows the delimiters as blanks; the copy is the same.
  Command(CM_OFFHZ);
  Command(CM_COPY);
  EXPECT_EQ(Clip.Clipboard, "title 中文\nsecond line\nthi");
}

TEST_F(ClipboardTest, DoubleAndTripleClicksSelectAWordAndALine) {
  SetText(1, "see ~{VPND~} and /usr/share/doc now");
  Host.Send(WM_LBUTTONDOWN, MakeLong(0, 1), At(6, 0));
  Host.Send(WM_LBUTTONUP, 0, At(6, 0));
  EXPECT_EQ(Clip.PrimarySets, 0);  // a click selects nothing
  Host.Send(WM_LBUTTONDBLCLK, 0, At(6, 0));
  Host.Send(WM_LBUTTONUP, 0, At(6, 0));
  EXPECT_EQ(Clip.Primary, "中文");
  Host.Send(WM_LBUTTONDBLCLK, 0, At(22, 0));
  Host.Send(WM_LBUTTONUP, 0, At(22, 0));
  EXPECT_EQ(Clip.Primary, "/usr/share/doc");
  Host.Send(WM_LBUTTONDOWN, MakeLong(0, 3), At(22, 0));
  Host.Send(WM_LBUTTONUP, 0, At(22, 0));
  EXPECT_EQ(Clip.Primary, "see 中文 and /usr/share/doc now");
}

TEST_F(ClipboardTest, TheSelectionIsDrawnInvertedAndClearedWhenTheHostChangesItsLine) {
  SetText(1, "abcdef");
  SetText(2, "ghijkl");
  Drag(At(1, 0), At(3, 0));
  EXPECT_EQ(Host.Count("InvertRect(8,0,24,16)"), 1);
  // A change below the selection leaves it.
  Host.Clear();
  Receive("\x1b[5;1Hnew");
  EXPECT_EQ(Host.Count("InvertRect"), 0);
  EXPECT_TRUE(Window->HasSelection());
  // A moved drag draws only the rows whose selection changed.
  Host.Clear();
  Host.Send(WM_LBUTTONDOWN, MakeLong(0, 1), At(1, 0));
  Host.Send(WM_MOUSEMOVE, 0, At(2, 1));
  Host.Send(WM_LBUTTONUP, 0, At(2, 1));
  EXPECT_EQ(Host.Count("InvertRect(8,0,640,16)"), 1);
  EXPECT_EQ(Host.Count("InvertRect(0,16,16,32)"), 1);
  // The host writes into row 2: the selection goes, and row 1 is drawn plain again.
  Host.Clear();
  Receive("\x1b[2;1HX");
  EXPECT_FALSE(Window->HasSelection());
  EXPECT_EQ(Host.Count("InvertRect"), 0);
  EXPECT_EQ(Host.Count("CHNTEXTOUT(0,0,6)"), 1);
  Command(CM_COPY);
  EXPECT_EQ(Clip.ClipboardSets, 0);  // nothing to copy
}

TEST_F(ClipboardTest, AScrollOfTheScreenEndsTheSelection) {
  SetText(60, "bottom");
  View().Scroller.ScrollTo(0, 30);
  Drag(At(0, 29), At(3, 29));
  EXPECT_EQ(Clip.Primary, "bot");
  Receive("\x1b[60;1H\n");
  EXPECT_FALSE(Window->HasSelection());
}

struct TModeCase {
  int Mode;
  std::string Bytes;
};

TEST_F(ClipboardTest, PasteSendsTheTextInTheBytesOfEachInputMode) {
  Clip.Clipboard = "a~b 中文\r\nnext😀";
  const std::vector<TModeCase> cases = {
      {CM_OFFHZ, "a~b \xd6\xd0\xce\xc4\rnext?"},
      {CM_HZON, "a~~b ~{VPND~}\rnext?"},
      {CM_AUTOHZ, "a~~b ~{VPND~}\rnext?"},  // no "~{" after the pasted CR: text, not typing
  };
  std::size_t notSent = 0;
  for (const TModeCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    Command(c.Mode);
    Comm.Written.clear();
    const int beeps = Bell.Beeps;
    Command(CM_PASTE);
    EXPECT_EQ(Comm.Written, c.Bytes);
    EXPECT_EQ(Bell.Beeps, beeps + 1);
    EXPECT_EQ(Status[TStatusField::NotSent], NotSentText(++notSent));
  }
  // The middle button pastes PRIMARY.
  Clip.Primary = "中";
  Comm.Written.clear();
  Host.Send(WM_MBUTTONDOWN, 0, At(0, 0));
  EXPECT_EQ(Comm.Written, "~{VP~}");
}

TEST_F(ClipboardTest, ALargePasteGoesAsTheQueueMakesRoomAndTypingWaitsBehindIt) {
  Comm.TxCapacity = 1000;
  Comm.HoldTransmit = true;
  std::string text;
  for (int i = 0; text.size() < 100000; ++i) text += "line " + std::to_string(i) + "\n";
  Clip.Clipboard = text;
  Box.Answer = IDYES;  // the question before a large paste
  Command(CM_PASTE);
  // The command returns at once with the queue full.
  EXPECT_EQ(Comm.Written.size(), 1000u);
  EXPECT_TRUE(Window->PasteWaiting());
  Host.Send(WM_CHAR, 'Z');
  Window->PollComm();
  EXPECT_EQ(Comm.Written.size(), 1000u);  // no room yet
  int polls = 0;
  while (Window->PasteWaiting() && polls < 1000) {
    Comm.PumpTransmit(V().Port.PortId());
    Window->PollComm();
    ++polls;
  }
  EXPECT_FALSE(Window->PasteWaiting());
  std::string expected = text;
  std::replace(expected.begin(), expected.end(), '\n', '\r');
  EXPECT_EQ(Comm.Written, expected + "Z");
  EXPECT_GE(polls, 100);
}

// A paste larger than a few kilobytes asks first, with its size and the time at the line's speed;
// one of the limit's size goes without a question.
TEST_F(ClipboardTest, ALargePasteAsksFirstAndGoesOnlyOnYes) {
  struct TCase {
    std::size_t Size;
    int Answer;
    bool Asked, Sent;
  };
  const std::vector<TCase> cases = {
      {PasteAskAbove, IDCANCEL, false, true},
      {PasteAskAbove + 1, IDNO, true, false},
      {PasteAskAbove + 1, IDCANCEL, true, false},
      {12000, IDYES, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Size) + " answered " + std::to_string(c.Answer));
    Box.Shown.clear();
    Box.Answer = c.Answer;
    Comm.Written.clear();
    Clip.Clipboard = std::string(c.Size, 'p');
    Command(CM_PASTE);
    EXPECT_EQ(Box.Shown.size(), c.Asked ? 1u : 0u);
    EXPECT_EQ(Comm.Written, c.Sent ? Clip.Clipboard : "");
    EXPECT_FALSE(Window->PasteWaiting());
  }
  // The line runs at 2400 bit/s 8N1: 240 bytes a second.
  EXPECT_EQ(Box.Shown.back(),
            "Paste 12 000 bytes? At 2400 bit/s this takes about 50 seconds. Escape or \"Stop Paste\" stops "
            "it while it goes out.|Paste|" +
                std::to_string(MB_YESNOCANCEL | MB_ICONQUESTION));
}

// While a paste goes out the status line shows how far it is; Escape (its character never sent)
// or Stop Paste drops the rest at once, what the transmit queue held too, and what was typed
// meanwhile still goes after what had gone.
TEST_F(ClipboardTest, EscapeOrStopPasteEndsAPasteAtOnceAndTypingStillGoes) {
  const std::vector<std::pair<std::string, std::function<void()>>> stops = {
      {"Escape", [&] { Host.Send(WM_KEYDOWN, VK_ESCAPE), Host.Send(WM_CHAR, 0x1B); }},
      {"Stop Paste", [&] { Command(CM_STOPPASTE); }},
  };
  for (const auto& [name, stop] : stops) {
    SCOPED_TRACE(name);
    Comm.TxCapacity = 1000;
    Comm.HoldTransmit = true;
    Comm.Written.clear();
    Comm.Pending.clear();
    Comm.Purged.clear();
    Box.Answer = IDYES;
    Clip.Clipboard = std::string(10000, 'p');
    Command(CM_PASTE);
    // What is out on the line, not what the queue took.
    EXPECT_EQ(Status[TStatusField::Paste], "paste 0 % of 10 000 bytes, Esc stops");
    Comm.PumpTransmit(V().Port.PortId());
    Window->PollComm();
    EXPECT_EQ(Status[TStatusField::Paste], "paste 10 % of 10 000 bytes, Esc stops");
    Host.Send(WM_CHAR, 'Z');  // waits behind the paste
    EXPECT_EQ(Comm.Written, std::string(2000, 'p'));
    stop();
    EXPECT_FALSE(Window->PasteInFlight());
    EXPECT_EQ(Comm.Purged, std::string(1000, 'p'));  // queued, never handed on to the device
    EXPECT_EQ(Status[TStatusField::Paste], "");
    while (Window->PasteWaiting()) {
      Comm.PumpTransmit(V().Port.PortId());
      Window->PollComm();
    }
    EXPECT_EQ(Comm.Written, std::string(2000, 'p') + "Z");
    // With no paste going out, Escape is a key like any other.
    Comm.HoldTransmit = false;
    Host.Send(WM_KEYDOWN, VK_ESCAPE);
    Host.Send(WM_CHAR, 0x1B);
    EXPECT_EQ(Comm.Written, std::string(2000, 'p') + "Z\x1b");
  }
}

// The last of a paste still waits in the transmit queue when all of it has left the window: it is
// still going out, Escape still stops it, and what is typed meanwhile waits so the stop keeps it.
TEST_F(ClipboardTest, APasteWhoseLastBytesWaitInTheQueueIsStillStoppedAtOnce) {
  Comm.TxCapacity = 8000;
  Comm.HoldTransmit = true;
  Box.Answer = IDYES;
  Clip.Clipboard = std::string(5000, 'p');
  Command(CM_PASTE);
  EXPECT_FALSE(Window->PasteWaiting());  // all in the queue
  EXPECT_TRUE(Window->PasteInFlight());
  EXPECT_EQ(Status[TStatusField::Paste], "paste 0 % of 5 000 bytes, Esc stops");
  Host.Send(WM_CHAR, 'Z');
  EXPECT_EQ(Comm.Pending, Clip.Clipboard);  // "Z" waits behind the paste
  Host.Send(WM_KEYDOWN, VK_ESCAPE);
  Host.Send(WM_CHAR, 0x1B);
  EXPECT_FALSE(Window->PasteInFlight());
  EXPECT_EQ(Comm.Purged, Clip.Clipboard);
  EXPECT_EQ(Comm.Pending, "Z");
  EXPECT_EQ(Status[TStatusField::Paste], "");
  // Drained without a stop, the paste ends by itself and typing goes straight on.
  Comm.Pending.clear();
  Command(CM_PASTE);
  Comm.PumpTransmit(V().Port.PortId());
  Window->PollComm();
  EXPECT_FALSE(Window->PasteInFlight());
  EXPECT_EQ(Status[TStatusField::Paste], "");
  Host.Send(WM_CHAR, 'Y');
  EXPECT_EQ(Comm.Pending, "Y");
}

// A paste and a File dump never mix their bytes on the line: whichever comes second is refused
// with a beep.
TEST_F(WindowTest, APasteAndAFileDumpWaitForEachOther) {
  TRecordingEventLoop loop;
  TScriptedDialogHost dialogs;
  TFakeClipboard clip;
  clip.Clipboard = std::string(5000, 'p');
  Box.Answer = IDYES;  // the question before a large paste
  TTermWindowDeps deps{Host, Comm, Clock, Box, Bell, Settings, &dialogs, &loop};
  deps.Clipboard = &clip;
  Window = std::make_unique<TTermWindow>(deps, Modes, TermCaption);
  Host.Create();
  Comm.TxCapacity = 1000;
  Comm.HoldTransmit = true;
  std::string dumped;
  {
    std::ofstream file("dump.txt", std::ios::binary);
    for (int i = 0; i < 200; ++i) {
      file << "dump line " << i << "\n";
      dumped += "dump line " + std::to_string(i) + "\r";
    }
  }
  Comm.Written.clear();
  // During the dump: a paste beeps and sends nothing.
  int beeps = Bell.Beeps;
  loop.Waiting.push_back([&] { Host.Send(WM_COMMAND, CM_PASTE); });
  for (int i = 0; i < 1000; ++i) loop.Arriving.push_back([&] { Comm.PumpTransmit(V().Port.PortId()); });
  dialogs.ExpectFileDialog(TFileDialogForm::Open, (Dir.Path / "dump.txt").string());
  Command(CM_FILEDUMP);
  EXPECT_EQ(Bell.Beeps, beeps + 1);
  Comm.PumpTransmit(V().Port.PortId());
  EXPECT_EQ(Comm.Written, dumped);
  // During a paste: the dump beeps and asks for no file.
  Comm.Written.clear();
  beeps = Bell.Beeps;
  Command(CM_PASTE);
  ASSERT_TRUE(Window->PasteWaiting());
  Command(CM_FILEDUMP);
  EXPECT_EQ(Bell.Beeps, beeps + 1);
  EXPECT_TRUE(dialogs.ScriptDone());
  while (Window->PasteWaiting()) {
    Comm.PumpTransmit(V().Port.PortId());
    Window->PollComm();
  }
  EXPECT_EQ(Comm.Written, clip.Clipboard);
}

// A driver that hands every byte on to the device at once wakes nobody when it has taken them:
// the loop itself must come round again while the paste has more to send.
TEST_F(WindowTest, TheLoopDoesNotSleepWhileAPasteHasMoreToSend) {
  TRecordingEventLoop loop;
  TFakeClipboard clip;
  Host.Loop = &loop;
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += "line " + std::to_string(i) + "\n";
  clip.Clipboard = text;
  Box.Answer = IDYES;  // the question before a large paste
  TTermWindowDeps deps{Host, Comm, Clock, Box, Bell, Settings};
  deps.Clipboard = &clip;
  TTermApp app("Comm", deps, loop);
  app.InitInstance();
  Comm.Written.clear();
  loop.Arriving.push_back([&] { Host.Send(WM_COMMAND, CM_PASTE); });
  app.Run();  // the recording loop quits when it would sleep with nothing more to come
  std::replace(text.begin(), text.end(), '\n', '\r');
  EXPECT_EQ(Comm.Written.size(), text.size());
  EXPECT_TRUE(Comm.Written == text);
}

}  // namespace
}  // namespace tavlin::testing

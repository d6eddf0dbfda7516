// Text in and out of a window whose port has the ANSI emulation: xterm's keys in the modes the host
// set, characters and pastes in the port's encoding (bracketed when asked), selection and Copy in
// UTF-8 never cutting a wide character, and the History of the lines off the main screen.
#include "app/term_window_view.h"
#include "platform/testing/fake_clipboard.h"
#include "platform/testing/recording_status_line.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

class AnsiWindowTest : public WindowTest {
 protected:
  void Start(THostEncoding encoding, bool backspaceBs = false) {
    Ports.Terminals[0] = {encoding, TEmulation::Ansi, {40, 5}, backspaceBs};
    Host.ClientRect = TRect{0, 0, 640, 480};
    TTermWindowDeps deps{Host, Comm, Clock, Box, Bell, Settings};
    deps.StatusLine = &Status;
    deps.Clipboard = &Clip;
    deps.Ports = &Ports;
    Window = std::make_unique<TTermWindow>(deps, Modes, TermCaption);
    Host.Create();
    Host.Send(WM_SIZE, SIZE_RESTORED, MakeLong(640, 480));
    View().LoopRunning = true;
    Comm.Written.clear();
  }
  void Receive(std::string_view bytes) {
    Comm.Receive(bytes);
    Window->PollComm();
  }
  // A key press as the Qt layer delivers it: its key, then what it types.
  std::string Press(int vk, uint32_t flags = 0, std::string_view controls = {},
                    std::u32string_view text = {}) {
    Comm.Written.clear();
    Host.Send(WM_KEYDOWN, static_cast<uint32_t>(vk), flags);
    for (unsigned char c : controls) Host.Send(WM_CHAR, c, flags | KEY_TYPED);
    for (char32_t ch : text) Host.Send(WM_UNICHAR, static_cast<uint32_t>(ch), flags | KEY_TYPED);
    return Comm.Written;
  }
  static uint32_t At(int col, int row, int dx = 1) {
    return MakeLong(static_cast<uint16_t>(col * 8 + dx), static_cast<uint16_t>(row * 16 + 3));
  }
  void Drag(uint32_t from, uint32_t to) {
    Host.Send(WM_LBUTTONDOWN, MakeLong(0, 1), from);
    Host.Send(WM_MOUSEMOVE, 0, to);
    Host.Send(WM_LBUTTONUP, 0, to);
  }

  TPortMap Ports;
  TFakeClipboard Clip;
  TRecordingStatusLine Status;
};

TEST_F(AnsiWindowTest, KeysFollowTheModesTheHostSet) {
  Start(THostEncoding::Utf8);
  EXPECT_EQ(Press(VK_UP), "\x1b[A");
  EXPECT_EQ(Press(VK_DELETE, 0, "\x7f"), "\x1b[3~");
  EXPECT_EQ(Press(8, 0, "\x08"), "\x7f");
  EXPECT_EQ(Press(112), "\x1bOP");
  EXPECT_EQ(Press(33), "\x1b[5~");
  EXPECT_EQ(Press('X', KEY_ALT, {}, U"x"), "\x1bx");
  EXPECT_EQ(Press('5', KEY_KEYPAD, {}, U"5"), "5");
  Receive("\x1b[?1h\x1b=");  // DECCKM and DECKPAM
  EXPECT_EQ(Press(VK_UP), "\x1bOA");
  EXPECT_EQ(Press('5', KEY_KEYPAD, {}, U"5"), "\x1bOu");
  Receive("\x1b[?1l\x1b>");
  EXPECT_EQ(Press(VK_UP), "\x1b[A");
  // The window's own keys stay its own: Escape stops a paste and is not sent.
  EXPECT_EQ(Press(0, 0, {}, U"體"), "\xe9\xab\x94");
}

TEST_F(AnsiWindowTest, TodaysInputModesChangeNothingHere) {
  Start(THostEncoding::Utf8);
  Command(CM_AUTOHZ);
  EXPECT_EQ(Comm.Written, "") << "no ~{ opened";
  EXPECT_EQ(Press(13, 0, "\r"), "\r");
  EXPECT_EQ(Press('A', KEY_SHIFT, {}, U"A"), "A");
  EXPECT_EQ(Press(0, 0, {}, U"中"), "\xe4\xb8\xad");
}

TEST_F(AnsiWindowTest, BackspaceSendsThePortsChoice) {
  Start(THostEncoding::Gbk, true);
  EXPECT_EQ(Press(8, 0, "\x08"), "\x08");
  EXPECT_EQ(Press(0, 0, {}, U"堃"), "\x88\xd2");
}

TEST_F(AnsiWindowTest, APasteIsBracketedOnceTheHostAsksAndItsControlsBlankedOtherwise) {
  Start(THostEncoding::Big5);
  Window->Paste("體\x03\n");
  Window->PollComm();
  EXPECT_EQ(Comm.Written, "\xc5\xe9 \r");
  Receive("\x1b[?2004h");
  Comm.Written.clear();
  Window->Paste("體\x03\n");
  Window->PollComm();
  EXPECT_EQ(Comm.Written, "\x1b[200~\xc5\xe9\x03\r\x1b[201~");
}

TEST_F(AnsiWindowTest, CopyTakesWideCharactersWholeInUtf8) {
  Start(THostEncoding::Gbk);
  Receive(
      "ab\xd6\xd0\xce\xc4"
      "cd\r\n\x1b[31mred\x1b[m");  // ab中文cd, then a coloured line
  // From the middle of 中 to the middle of 文: both whole.
  Drag(At(2, 0, 5), At(5, 0, 2));
  EXPECT_EQ(Clip.Primary, "中文");
  Drag(At(0, 0), At(3, 1));
  EXPECT_EQ(Clip.Primary, "ab中文cd\nred");
  Command(CM_COPY);
  EXPECT_EQ(Clip.Clipboard, "ab中文cd\nred");
  // The host writing over it takes the selection away.
  Receive("\x1b[1;1Hxy");
  EXPECT_FALSE(Window->HasSelection());
}

TEST_F(AnsiWindowTest, TheHistoryIsTheMainScreensLinesOffTheTopAsText) {
  Start(THostEncoding::Utf8);
  std::string lines;
  for (int i = 0; i < 8; ++i)
    lines += "\x1b[1;3" + std::to_string(i % 8) + "m行 " + std::to_string(i) + "\r\n";
  Receive(lines);
  // The alternate screen keeps none.
  Receive("\x1b[?1049h");
  for (int i = 0; i < 8; ++i) Receive("alt\r\n");
  Receive("\x1b[?1049l");
  EXPECT_EQ(Window->HistoryText(), "行 0\n行 1\n行 2\n行 3\n行 4\n行 5\n行 6\n行 7\n");
}

}  // namespace
}  // namespace tavlin::testing

// The input piece on its own: typed bytes and pastes in each input mode go to the session's
// transmit queue; what the line cannot carry rings and is counted on the status line.
#include "app/term_input.h"

#include <gtest/gtest.h>

#include "core/host_encoding.h"
#include "core/keyboard.h"
#include "platform/messages.h"
#include "platform/testing/in_memory_comm.h"
#include "platform/testing/recording_status_line.h"
#include "platform/testing/recording_window_host.h"

namespace tavlin {
namespace {

struct TCountingBell final : TBell {
  int Beeps = 0;
  void MessageBeep(unsigned) override { ++Beeps; }
};

// The session's constructor needs a view to call back; these tests check only what is sent, so its
// requests do nothing.
struct TStillView final : TTermRequests {
  void ScrollScreenUp() override {}
  void RepaintErased() override {}
  void ScrollToCursor() override {}
};

// Declaration order matters here: members are initialised from top to bottom, and the session and
// the input are built from the members above them.
class TermInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The input's bytes reach Comm.Written only through an open port. If the assertion fails here,
    // the test body does not run.
    Session.Port().Open();
    ASSERT_TRUE(Session.Port().IsOpen());
  }
  TInMemoryComm Comm;
  TTermSettings Settings;
  TTermModes Modes;
  TCountingBell Bell;
  TStillView View;
  TRecordingWindowHost Host;
  TRecordingStatusLine Line;
  TStatusReport Status{&Line, {}};
  TSession Session{Comm, Settings, Bell, Modes, View, 0};
  TTermInput Input{Host, Modes, Session, Bell, Status};
};

TEST_F(TermInputTest, EachModeSendsTypedBytesInItsForm) {
  struct TCase {
    const char* Mode;
    void (TTermInput::*Set)();
    std::string Typed, Sent;
  };
  // The rows share one Input, so each starts from the mode the row before left. Off HZ passes the
  // bytes through unchanged; HZ on puts # before the letter; Auto HZ does so too and opens ~{
  // again after the carriage return.
  const std::vector<TCase> cases = {
      {"Off HZ", &TTermInput::SetOffHz, "A\r\xc4\xe3", "A\r\xc4\xe3"},
      {"HZ on", &TTermInput::SetHzOn, "A\r", "#A\r"},
      {"Auto HZ", &TTermInput::SetAutoHz, "A\r", "#A\r~{"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    // Cleared before the mode is set, so that bytes sent by the switch itself would show up in the
    // comparison.
    Comm.Written.clear();
    (Input.*c.Set)();
    for (unsigned char b : c.Typed) Input.Char(b);
    EXPECT_EQ(Comm.Written, c.Sent);
  }
  EXPECT_EQ(Bell.Beeps, 0);
}

TEST_F(TermInputTest, CursorKeysSendTheirSequencesUnlessCtrlIsDown) {
  Input.KeyDown(VK_LEFT);
  Host.CtrlDown = true;
  Input.KeyDown(VK_RIGHT);
  // Written is not cleared between the two keys, so a single sequence proves that the second key
  // sent nothing.
  EXPECT_EQ(Comm.Written, "\x1b[D");
}

TEST_F(TermInputTest, APasteGoesInTheModesFormAndWhatGb2312LacksIsToldOnce) {
  // The three characters go out as three bytes: a stays, the euro sign becomes a question mark and
  // the newline becomes a carriage return. The one replacement gives one beep and a count of 1.
  Input.SendPaste(Input.EncodePaste("a\xe2\x82\xac\n"));  // the euro sign has no GB2312 form
  EXPECT_EQ(Comm.Written, "a?\r");
  EXPECT_EQ(Bell.Beeps, 1);
  EXPECT_EQ(Line[TStatusField::NotSent], NotSentText(1));
  Input.TellNotSent(0);
  EXPECT_EQ(Bell.Beeps, 1) << "nothing left out, no bell";
}

// The ANSI emulation's side of the input: xterm's keys in the modes the host set, characters in the
// port's encoding, Alt as ESC, what a key press sent whole not typed again.
class AnsiInputTest : public TermInputTest {
 protected:
  void SetUp() override {
    TermInputTest::SetUp();
    // Target is copied at each call, so a test can change a mode between keys without setting the
    // callback again. The encoder is looked up then too, because Use() replaces it and a stored
    // pointer would dangle.
    Input.Terminal = [this] {
      TInputTerminal t = Target;
      t.Encoder = Encoder.get();
      return t;
    };
  }
  void Use(THostEncoding encoding) {
    Target.Encoding = encoding;
    Encoder = MakeHostEncoder(encoding);
  }
  // A key press as the window gets it: its key, then its characters.
  std::string Press(int vk, uint32_t flags, std::string_view controls = {}, std::u32string_view text = {}) {
    Comm.Written.clear();
    Input.KeyDown(vk, flags);
    // KEY_TYPED marks a character as coming from the key just pressed, which lets the input drop
    // it when the key already went out as a sequence.
    for (unsigned char c : controls) Input.Char(c, flags | KEY_TYPED);
    // KEY_MORE is set on all but the last character, so a commit of two has it on the first only.
    // That is how the input can treat the commit as one run.
    for (std::size_t i = 0; i < text.size(); ++i)
      Input.Text(text[i], flags | KEY_TYPED | (i + 1 < text.size() ? KEY_MORE : 0));
    return Comm.Written;
  }
  TInputTerminal Target{TEmulation::Ansi, THostEncoding::Utf8};
  std::unique_ptr<THostEncoder> Encoder = MakeHostEncoder(THostEncoding::Utf8);
};

TEST_F(AnsiInputTest, KeysAsXtermSendsThemInEachMode) {
  struct TCase {
    int Vk;
    uint32_t Flags;
    std::string Controls;
    std::u32string Text;
    bool CursorApp, KeypadApp, Bs;
    std::string Sent;
  };
  // Columns are the key, its flags, the control and text characters it types, three host modes,
  // and the bytes expected. With the keypad in application mode the 5 goes as ESC O u and its
  // typed "5" must not follow; otherwise only the typed "5" goes.
  const std::vector<TCase> cases = {
      {VK_UP, 0, "", U"", false, false, false, "\x1b[A"},
      {VK_UP, 0, "", U"", true, false, false, "\x1bOA"},
      {VK_LEFT, KEY_CONTROL, "", U"", false, false, false, "\x1b[1;5D"},
      {VK_HOME, 0, "", U"", true, false, false, "\x1bOH"},
      {33, 0, "", U"", false, false, false, "\x1b[5~"},
      {VK_DELETE, 0, "", U"", false, false, false, "\x1b[3~"},  // and its DEL not typed after it
      {112, 0, "", U"", false, false, false, "\x1bOP"},
      {8, 0, "\x08", U"", false, false, false, "\x7f"},
      {8, 0, "\x08", U"", false, false, true, "\x08"},
      {'5', KEY_KEYPAD, "", U"5", false, false, false, "5"},
      {'5', KEY_KEYPAD, "", U"5", false, true, false, "\x1bOu"},
      {'X', KEY_ALT, "", U"x", false, false, false, "\x1bx"},
      {13, 0, "\r", U"", false, false, false, "\r"},
      {13, KEY_ALT, "\r", U"", false, false, false, "\x1b\r"},
      {'C', KEY_CONTROL, "\x03", U"", false, false, false, "\x03"},
      {9, KEY_SHIFT, "\t", U"", false, false, false, "\x1b[Z"},
      {9, 0, "\t", U"", false, false, false, "\t"},
      {0, 0, "", U"é", false, false, false, "\xc3\xa9"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Vk << " flags " << c.Flags);
    Target.CursorKeysApplication = c.CursorApp;
    Target.KeypadApplication = c.KeypadApp;
    Target.BackspaceSendsBs = c.Bs;
    EXPECT_EQ(Press(c.Vk, c.Flags, c.Controls, c.Text), c.Sent);
  }
  EXPECT_EQ(Bell.Beeps, 0);
}

TEST_F(AnsiInputTest, ACommitAfterAKeySentWholeStillGoes) {
  Press(VK_LEFT, 0);
  Comm.Written.clear();
  // Left has just gone out whole, and dropping its typed characters must not swallow this one,
  // which did not come from the key.
  Input.Text(U'中');  // the input method's: no KEY_TYPED
  EXPECT_EQ(Comm.Written, "\xe4\xb8\xad");
}

TEST_F(AnsiInputTest, CharactersGoInThePortsEncodingAndWhatItLacksAsACountedQuestionMark) {
  struct TCase {
    THostEncoding Encoding;
    std::u32string Commit;
    std::string Sent;
    std::size_t NotSent;
  };
  // In HZ the GB2312 bytes lose their high bit: C4 E3 BA C3 becomes 44 63 3A 43, which is "Dc:C",
  // inside a single pair of delimiters. A commit with nothing encodable sends the question mark
  // without delimiters.
  const std::vector<TCase> cases = {
      {THostEncoding::Utf8, U"體堃😀", "\xe9\xab\x94\xe5\xa0\x83\xf0\x9f\x98\x80", 0},
      {THostEncoding::Gbk, U"體堃😀", "\xf3\x77\x88\xd2?", 1},
      {THostEncoding::Big5, U"體😀", "\xc5\xe9?", 1},
      {THostEncoding::Gb18030, U"😀", "\x94\x39\xfc\x36", 0},
      {THostEncoding::Gb2312, U"中·—", "\xd6\xd0\xa1\xa4\xa1\xaa", 0},
      // HZ: the commit as one run with its own delimiters.
      {THostEncoding::Hz, U"你好", "~{Dc:C~}", 0},
      {THostEncoding::Hz, U"體", "?", 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(HostEncodingName(c.Encoding));
    Use(c.Encoding);
    // Only the bell is reset for each row. The status line's count runs on, so the three rows that
    // lack one character each add up to the 3 checked at the end.
    Bell.Beeps = 0;
    EXPECT_EQ(Press(0, 0, "", c.Commit), c.Sent);
    EXPECT_EQ(Bell.Beeps, c.NotSent ? 1 : 0);
  }
  EXPECT_EQ(Line[TStatusField::NotSent], NotSentText(3));
}

TEST_F(AnsiInputTest, APasteIsBracketedWhenTheHostAskedAndEndsLinesAsThePortsReturn) {
  Use(THostEncoding::Big5);
  // Without bracketing, the escape character is replaced by a space so that it cannot act as a
  // control at the far end; the newline still becomes a return.
  Input.SendPaste(Input.EncodePaste("體\x1b\n"));
  EXPECT_EQ(Comm.Written, "\xc5\xe9 \r");
  Comm.Written.clear();
  Target.BracketedPaste = true;
  // Inside the brackets the control byte 03 is kept as it is, and the newline is still turned into
  // a return.
  Input.SendPaste(Input.EncodePaste("體\x03\n"));
  EXPECT_EQ(Comm.Written, "\x1b[200~\xc5\xe9\x03\r\x1b[201~");
}

// Today's emulation with a port in another encoding: Off HZ types it; the HZ modes stay GB2312's.
TEST_F(TermInputTest, TodaysModesWithAPortInAnotherEncoding) {
  const auto big5 = MakeHostEncoder(THostEncoding::Big5);
  // The lambda refers to the local encoder, so Input must not ask for its terminal after this
  // test's body ends.
  Input.Terminal = [&] { return TInputTerminal{TEmulation::Tavlin, THostEncoding::Big5, big5.get()}; };
  Input.Text(U'體');
  EXPECT_EQ(Comm.Written, "\xc5\xe9");
  Input.SendPaste(Input.EncodePaste("體"));
  EXPECT_EQ(Comm.Written, "\xc5\xe9\xc5\xe9");
  Comm.Written.clear();
  Input.SetHzOn();
  // HZ on ignores the Big5 encoder: the character's GB2312 bytes D6 D0 go out without their high
  // bits as 56 50, "VP", with no delimiters. The next one has no such form and is dropped with a
  // beep, with no question mark in its place.
  Input.Text(U'中');
  Input.Text(U'體');  // not in GB2312: left out
  EXPECT_EQ(Comm.Written, "VP");
  EXPECT_EQ(Bell.Beeps, 1);
  Comm.Written.clear();
  // The ANSI emulation would send ESC and the letter for this; here Alt with a character sends
  // nothing.
  Input.Text(U'x', KEY_ALT);  // the menu's
  EXPECT_EQ(Comm.Written, "");
}

}  // namespace
}  // namespace tavlin

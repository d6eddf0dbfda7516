// A port's line ends and local echo as the session and the input apply them: the receive map
// between the capture's raw bytes and the screen, Return as the port sends it, and what is typed
// and pasted shown as the host would echo it.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/session.h"
#include "app/term_input.h"
#include "platform/profile.h"
#include "platform/testing/recording_status_line.h"
#include "settings/ports_section.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

struct TStillView final : TTermRequests {
  void ScrollScreenUp() override {}
  void RepaintErased() override {}
  void ScrollToCursor() override {}
};

// The session and input on port 2 (Com2), whose line the test sets in Ports.
class PortLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Settings.CommPort = '2';
    Session.Port().Open();
    ASSERT_TRUE(Session.Port().IsOpen());
    Comm.Written.clear();
  }
  TPortLine& Com2() { return Ports.Lines[1]; }
  // The screen's first rows as text, one "|" after each.
  std::string Screen(int rows = 3) const {
    std::string text;
    for (int r = 0; r < rows; ++r) {
      const std::string_view row = Session.Terminal().Row(r).Bytes;
      text += std::string(row.substr(0, row.find('\0'))) + "|";
    }
    return text;
  }
  std::string Receive(std::string_view bytes) {
    Comm.Receive(bytes);
    std::string tapped;
    Session.Receive(static_cast<uint32_t>(bytes.size()), [&tapped](const Byte* b, std::size_t n) {
      tapped.append(reinterpret_cast<const char*>(b), n);
    });
    return tapped;
  }

  TPortMap Ports;
  TInMemoryComm Comm;
  TTermSettings Settings;
  TTermModes Modes;
  TCountingBell Bell;
  TStillView View;
  TRecordingWindowHost Host;
  TRecordingStatusLine Line;
  TStatusReport Status{&Line, {}};
  TSession Session{Comm, Settings, Bell, Modes, View, 0, &Ports};
  TTermInput Input{Host, Modes, Session, Bell, Status};
};

TEST_F(PortLineTest, TheReceiveMapShapesTheScreenAndTheCaptureKeepsTheRawBytes) {
  struct TCase {
    bool LfAsCrLf, CrAsCrLf;
    std::string In, Screen;
  };
  const TCase cases[] = {
      {false, false, "ab\ncd", "ab|  cd||"},  // LF alone: the staircase of a host that ends lines so
      {true, false, "ab\ncd", "ab|cd||"},
      {true, false, "ab\r\ncd", "ab|cd||"},  // CR LF becomes CR CR LF: the same line end
      {false, false, "ab\rcd", "cd|||"},     // CR alone overwrites
      {false, true, "ab\rcd", "ab|cd||"},
      {false, true, "ab\r\ncd", "ab||cd|"},  // CR LF becomes CR LF LF: a blank line, as a CR-only map says
      {true, true, "a\rb\nc", "a|b|c|"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.In) + (c.LfAsCrLf ? " LF=crlf" : "") +
                 (c.CrAsCrLf ? " CR=crlf" : ""));
    Session.Terminal().Receive(reinterpret_cast<const Byte*>("\x1b[2J\x1b[H"), 7);
    Com2().Receive = {c.LfAsCrLf, c.CrAsCrLf};
    EXPECT_EQ(Receive(c.In), c.In) << "the capture's tap has the bytes as they came";
    EXPECT_EQ(Screen(), c.Screen);
  }
}

TEST_F(PortLineTest, AnotherPortsMapIsNotApplied) {
  Ports.Lines[0].Receive.LfAsCrLf = true;
  Receive("ab\ncd");
  EXPECT_EQ(Screen(), "ab|  cd||");
}

TEST_F(PortLineTest, ReturnSendsThePortsChoiceTypedAndPasted) {
  struct TCase {
    TReturnSends Sends;
    void (TTermInput::*Mode)();
    std::string Typed;   // "A" then Return
    std::string Pasted;  // "x\ny\r\n" pasted (ASCII goes as it is in every mode)
  };
  const TCase cases[] = {
      {TReturnSends::Cr, &TTermInput::SetOffHz, "A\r", "x\ry\r"},
      {TReturnSends::CrLf, &TTermInput::SetOffHz, "A\r\n", "x\r\ny\r\n"},
      {TReturnSends::Lf, &TTermInput::SetOffHz, "A\n", "x\ny\n"},
      {TReturnSends::CrLf, &TTermInput::SetHzOn, "#A\r\n", "x\r\ny\r\n"},
      {TReturnSends::Cr, &TTermInput::SetAutoHz, "#A\r~{", "x\ry\r"},
      {TReturnSends::CrLf, &TTermInput::SetAutoHz, "#A\r\n~{", "x\r\ny\r\n"},
      {TReturnSends::Lf, &TTermInput::SetAutoHz, "#A\n~{", "x\ny\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(ReturnSendsName(c.Sends)) + " " + ::testing::PrintToString(c.Typed));
    Com2().Return = c.Sends;
    (Input.*c.Mode)();
    Comm.Written.clear();
    Input.Char('A');
    Input.Char(static_cast<Byte>(13));
    EXPECT_EQ(Comm.Written, c.Typed);
    Comm.Written.clear();
    Input.SendPaste(Input.EncodePaste("x\ny\r\n"));
    EXPECT_EQ(Comm.Written, c.Pasted);
  }
}

// In HZ a pasted line end leaves the Chinese around it whole: only the CR between them changes.
TEST_F(PortLineTest, APastedLineEndInHzTextIsTheOnlyByteChanged) {
  Input.SetHzOn();
  const std::string asCr = Input.EncodePaste("\xe4\xbd\xa0\n\xe5\xa5\xbd").Bytes;  // 你 LF 好
  ASSERT_EQ(std::count(asCr.begin(), asCr.end(), '\r'), 1) << asCr;
  Com2().Return = TReturnSends::CrLf;
  std::string expected = asCr;
  expected.insert(expected.find('\r') + 1, "\n");
  EXPECT_EQ(Input.EncodePaste("\xe4\xbd\xa0\n\xe5\xa5\xbd").Bytes, expected);
}

TEST_F(PortLineTest, LocalEchoShowsWhatIsSentThroughTheReceiveMap) {
  std::string echoed;
  Input.Echo = [&](std::string_view sent) {
    echoed += sent;
    Session.Echo(sent);
  };
  Input.Char('a');
  EXPECT_EQ(echoed, "") << "off by default";
  Com2().LocalEcho = true;
  Com2().Return = TReturnSends::Lf;
  Com2().Receive.LfAsCrLf = true;
  for (unsigned char c : std::string_view("ok\r")) Input.Char(c);
  Input.KeyDown(VK_LEFT);
  Input.SendPaste(Input.EncodePaste("p\nq"));
  EXPECT_EQ(Comm.Written, "aok\n\x1b[Dp\nq");
  EXPECT_EQ(echoed, "ok\n\x1b[Dp\nq");
  // "a" went before the echo was on; "ok", LF as CR LF, cursor left, then the paste over two lines.
  EXPECT_EQ(Screen(), "ok|p|q|");

  // No port open: nothing is sent, so nothing shows.
  Session.Port().Close();
  Session.Echo("zz");
  EXPECT_EQ(Screen(), "ok|p|q|");
}

// The window: its port map from its deps, the echo painted as a poll paints what came.
class WindowPortLineTest : public WindowTest {
 protected:
  void Start() {
    Host.ClientRect = TRect{0, 0, 640, 480};
    TTermWindowDeps deps{Host, Comm, Clock, Box, Bell, Settings};
    deps.Ports = &Ports;
    Window = std::make_unique<TTermWindow>(deps, Modes, TermCaption);
    Host.Create();
    Comm.Written.clear();
  }
  std::string Row(int index) {
    const auto& text = L().At(index).Text();
    const std::string row(reinterpret_cast<const char*>(text.data()), text.size());
    return row.substr(0, row.find('\0'));
  }
  TPortMap Ports;
};

TEST_F(WindowPortLineTest, TypedAndPastedTextIsEchoedOnTheScreen) {
  Ports.Lines[0] = {{.LfAsCrLf = false, .CrAsCrLf = true}, TReturnSends::CrLf, true};
  Start();
  for (unsigned char c : std::string_view("hi\r")) Host.Send(WM_CHAR, c);
  Window->Paste("one\ntwo");
  EXPECT_EQ(Comm.Written, "hi\r\none\r\ntwo");
  // CR as CR LF on the echo too: CR LF LF after "hi" and "one".
  EXPECT_EQ(Row(0), "hi");
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(2), "one");
  EXPECT_EQ(Row(4), "two");
  EXPECT_TRUE(View().PaintOwed) << "painted by the next poll";
  Window->PollComm();
  EXPECT_FALSE(View().PaintOwed);
}

TEST_F(WindowPortLineTest, ModemCommandsAreNotEchoed) {
  Ports.Lines[0].LocalEcho = true;
  Settings.ModemInit = "ATZ";
  Start();
  Command(CM_INITMODEM);
  EXPECT_EQ(Comm.Written, "ATZ\r");
  EXPECT_EQ(Row(0), "");
}

const TMenuItem* MenuItemOf(const TMenu& menu, int command) {
  for (const TMenuItem& popup : menu.Popups)
    for (const TMenuItem& item : popup.Items)
      if (item.Command == command) return &item;
  return nullptr;
}

// The Communication menu's switches: a check mark for each choice of the port in use, the change
// in effect at once, and the port's own key written to Tavlin.ini, which reads back the same.
TEST_F(WindowPortLineTest, TheMenuSwitchesTakeEffectAtOnceShowTheirMarksAndAreSaved) {
  Start();
  const auto checked = [&](int command) {
    const TMenuItem* item = MenuItemOf(Host.Menu, command);
    return item && item->Checkable && item->Checked;
  };
  EXPECT_FALSE(checked(CM_LOCALECHO));
  EXPECT_FALSE(checked(CM_RECEIVELF));
  EXPECT_TRUE(checked(CM_RETURNCR));
  for (int command : {CM_LOCALECHO, CM_RECEIVELF, CM_RETURNCRLF}) Command(command);
  EXPECT_TRUE(checked(CM_LOCALECHO));
  EXPECT_TRUE(checked(CM_RECEIVELF));
  EXPECT_FALSE(checked(CM_RECEIVECR));
  EXPECT_FALSE(checked(CM_RETURNCR));
  EXPECT_TRUE(checked(CM_RETURNCRLF));
  for (unsigned char c : std::string_view("a\r")) Host.Send(WM_CHAR, c);
  EXPECT_EQ(Comm.Written, "a\r\n");
  Comm.Receive("x\ny");
  Window->PollComm();
  EXPECT_EQ(Row(0), "a");
  EXPECT_EQ(Row(1), "x");
  EXPECT_EQ(Row(2), "y") << "LF shown as CR LF";
  std::vector<std::string> problems;
  TPortMap saved = LoadPortMap("Tavlin.ini", problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_TRUE(saved.Lines[0].LocalEcho);
  EXPECT_TRUE(saved.Lines[0].Receive.LfAsCrLf);
  EXPECT_EQ(saved.Lines[0].Return, TReturnSends::CrLf);
  // Off again, and Return back to CR: saved as such, the other ports untouched.
  Command(CM_LOCALECHO);
  Command(CM_RETURNCR);
  EXPECT_FALSE(checked(CM_LOCALECHO));
  saved = LoadPortMap("Tavlin.ini", problems);
  EXPECT_FALSE(saved.Lines[0].LocalEcho);
  EXPECT_EQ(saved.Lines[0].Return, TReturnSends::Cr);
  EXPECT_FALSE(saved.Lines[1].LocalEcho);
  EXPECT_EQ(GetPrivateProfileString(PortsSection, "Com2 Local Echo", "(none)", 16, std::string("Tavlin.ini")),
            "(none)");
}

}  // namespace
}  // namespace tavlin::testing

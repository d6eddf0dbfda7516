// The session's terminal as the port's settings make it: today's or the ANSI one, with the encoder
// for what is sent, switched while connected (the screen blank, the history and the transmit queue
// kept), resized, and the far end told the terminal type and size.
#include <gtest/gtest.h>

#include <string>

#include "app/session.h"
#include "tests/app/window_fixture.h"

namespace tavlin::testing {
namespace {

struct TStillView final : TTermRequests {
  void ScrollScreenUp() override {}
  void RepaintErased() override {}
  void ScrollToCursor() override {}
};

TPortTerminal Kind(THostEncoding encoding, TEmulation emulation, TScreenSize size = {}) {
  return {encoding, emulation, size, false};
}

// A session on Com2, whose terminal the test sets in Ports.
class SessionTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override { Settings.CommPort = '2'; }
  void Open() {
    Session.Port().Open();
    ASSERT_TRUE(Session.Port().IsOpen());
  }
  void Receive(std::string_view bytes) {
    Comm.Receive(bytes);
    Session.Receive(static_cast<uint32_t>(bytes.size()), {});
  }
  // Whether every row the terminal shows is blank.
  bool Blank() const {
    const ITerminal& term = Session.Terminal();
    for (int r = 0; r < term.Rows(); ++r) {
      const TTermRow row = term.Row(r);
      if (row.HasCells()) {
        for (const TCell& c : row.Cells)
          if (c.Ch != U' ') return false;
      } else if (!row.Bytes.empty() && row.Bytes[0] != '\0') {
        return false;
      }
    }
    return true;
  }
  std::string Encoded(std::u32string_view text) const {
    std::string out;
    Session.Encoder().Encode(text, out);
    return out;
  }

  TPortMap Ports;
  TInMemoryComm Comm;
  TTermSettings Settings;
  TTermModes Modes;
  TCountingBell Bell;
  TStillView View;
  TSession Session{Comm, Settings, Bell, Modes, View, 100, &Ports};
};

TEST_F(SessionTerminalTest, ThePortsSettingsChooseTheTerminalAndItsEncoder) {
  struct TCase {
    TPortTerminal Wanted;
    bool Today;  // today's terminal, else the ANSI one
    TScreenSize Size;
    std::string Zhong;  // 中 as the encoder sends it
  };
  const TScreenSize today{80, 60}, ansi{80, 24}, wide{132, 43};
  const TCase cases[] = {
      {{}, true, today, "\xd6\xd0"},
      {Kind(THostEncoding::Hz, TEmulation::Tavlin), true, today, "\xd6\xd0"},  // the input modes add ~{ ~}
      {Kind(THostEncoding::Gb2312, TEmulation::Ansi), false, ansi, "\xd6\xd0"},
      {Kind(THostEncoding::Hz, TEmulation::Ansi), false, ansi, "~{VP~}"},
      {Kind(THostEncoding::Utf8, TEmulation::Ansi, wide), false, wide, "\xe4\xb8\xad"},
      // Encodings today's terminal cannot hold get the ANSI one, at the port's size.
      {Kind(THostEncoding::Gbk, TEmulation::Tavlin), false, ansi, "\xd6\xd0"},
      {Kind(THostEncoding::Big5, TEmulation::Tavlin, wide), false, wide, "\xa4\xa4"},
      {Kind(THostEncoding::Utf8, TEmulation::Tavlin), false, ansi, "\xe4\xb8\xad"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(HostEncodingName(c.Wanted.Encoding)) + " " +
                 std::string(EmulationName(c.Wanted.Emulation)));
    Session.UseTerminal(c.Wanted);
    EXPECT_EQ(Session.HzTerminal() != nullptr, c.Today);
    EXPECT_EQ(Session.CellTerminal() != nullptr, !c.Today);
    EXPECT_EQ(Session.TerminalKind().Emulation, c.Today ? TEmulation::Tavlin : TEmulation::Ansi);
    EXPECT_EQ(Session.TerminalKind().Encoding, c.Wanted.Encoding);
    EXPECT_EQ(Session.TerminalKind().Size, c.Size);
    EXPECT_EQ(Session.Terminal().Cols(), c.Size.Cols);
    EXPECT_EQ(Session.Terminal().Rows(), c.Size.Rows);
    EXPECT_EQ(Encoded(U"中"), c.Zhong);
    // The user is told why only when the emulation named is not the one used.
    EXPECT_EQ(TerminalInUseWarning(c.Wanted).empty(), c.Wanted.Emulation == Session.TerminalKind().Emulation);
  }
}

TEST_F(SessionTerminalTest, TheSessionStartsWithTheTerminalOfItsPort) {
  Ports.Terminals[1] = Kind(THostEncoding::Utf8, TEmulation::Ansi);
  TSession session{Comm, Settings, Bell, Modes, View, 0, &Ports};
  ASSERT_NE(session.CellTerminal(), nullptr);
  EXPECT_EQ(session.PortTerminal(), Ports.Terminals[1]);
  // Another port's, or no port map: today's.
  Settings.CommPort = '1';
  EXPECT_EQ(TSession(Comm, Settings, Bell, Modes, View, 0, &Ports).TerminalKind().Emulation,
            TEmulation::Tavlin);
  EXPECT_NE(TSession(Comm, Settings, Bell, Modes, View, 0).HzTerminal(), nullptr);
}

TEST_F(SessionTerminalTest, ASwitchStartsABlankScreenAndKeepsTheHistoryAndWhatWaitsToGo) {
  ASSERT_NO_FATAL_FAILURE(Open());
  std::string lines;
  for (int i = 0; i < 70; ++i) lines += "line " + std::to_string(i) + "\r\n";
  Receive(lines);
  const std::size_t kept = Session.History().Count();
  ASSERT_GT(kept, 0u);
  ASSERT_FALSE(Blank());
  // What waits on a held line stays, in order, across the switch.
  Session.Transmit().Hold(true);
  Session.Send("abc");
  Session.UseTerminal(Kind(THostEncoding::Utf8, TEmulation::Ansi));
  ASSERT_NE(Session.CellTerminal(), nullptr);
  EXPECT_TRUE(Blank());
  EXPECT_EQ(Session.Terminal().CursorRow(), 0);
  EXPECT_EQ(Session.Terminal().CursorCol(), 0);
  EXPECT_EQ(Session.History().Count(), kept);
  EXPECT_EQ(Session.Transmit().WaitingBytes(), 3u);
  Session.Send("d");
  Session.Transmit().Hold(false);
  Session.Transmit().Flush();
  EXPECT_EQ(Comm.Written, "abcd");

  // The bytes that come now go to the new terminal, decoded in the port's encoding.
  Receive("\xe4\xb8\xad!");
  const TTermRow row = Session.Terminal().Row(0);
  ASSERT_TRUE(row.HasCells());
  EXPECT_EQ(row.Cells[0].Ch, U'中');
  EXPECT_EQ(row.Cells[0].Width, TCellWidth::Wide);
  EXPECT_EQ(row.Cells[2].Ch, U'!');

  // And back: today's terminal, blank again.
  Session.UseTerminal({});
  ASSERT_NE(Session.HzTerminal(), nullptr);
  EXPECT_EQ(Session.CellTerminal(), nullptr);
  EXPECT_TRUE(Blank());
  EXPECT_EQ(Session.History().Count(), kept);
}

TEST_F(SessionTerminalTest, TheAnsiTerminalsAnswersGoOutBehindWhatWaitsAndItsBellRings) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Session.UseTerminal(Kind(THostEncoding::Gb2312, TEmulation::Ansi));
  Session.Transmit().Hold(true);
  Session.Send("typed");
  Receive("\x1b[2;3H\x1b[6n\a");
  EXPECT_EQ(Bell.Beeps, 1);
  Session.Transmit().Hold(false);
  Session.Transmit().Flush();
  EXPECT_EQ(Comm.Written, "typed\x1b[2;3R");
}

TEST_F(SessionTerminalTest, TheFarEndIsToldTheTerminalTypeAndSizeOnEverySwitchAndResize) {
  using TCall = TInMemoryComm::TTerminalCall;
  // Nothing is told while no port is open.
  Session.UseTerminal(Kind(THostEncoding::Gbk, TEmulation::Ansi));
  Session.ResizeTerminal(100, 30);
  EXPECT_TRUE(Comm.TerminalCalls.empty());
  ASSERT_NO_FATAL_FAILURE(Open());
  const int id = Session.Port().PortId();
  Session.TellTerminal();
  Session.ResizeTerminal(120, 40);
  Session.ResizeTerminal(120, 40);  // no change: nothing told
  Session.UseTerminal({});
  Session.ResizeTerminal(132, 43);  // today's terminal stays 80 x 60
  EXPECT_EQ(Session.Terminal().Cols(), 80);
  EXPECT_EQ(Session.Terminal().Rows(), 60);
  const std::vector<TCall> want{
      {id, "XTERM-256COLOR", 100, 30}, {id, "XTERM-256COLOR", 120, 40}, {id, "ANSI", 80, 60}};
  EXPECT_EQ(Comm.TerminalCalls, want);
}

TEST_F(SessionTerminalTest, AResizeCutsOrPadsTheAnsiScreenAndIsClampedToWhatASizeMayBe) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Session.UseTerminal(Kind(THostEncoding::Utf8, TEmulation::Ansi));
  Receive("top\r\nnext");
  Session.ResizeTerminal(40, 10);
  EXPECT_EQ(Session.Terminal().Cols(), 40);
  EXPECT_EQ(Session.Terminal().Rows(), 10);
  EXPECT_EQ((Session.TerminalKind().Size), (TScreenSize{40, 10}));
  EXPECT_EQ(Session.Terminal().Row(0).Cells[0].Ch, U't');
  Session.ResizeTerminal(0, 5000);
  EXPECT_EQ((Session.TerminalKind().Size), (TScreenSize{1, TScreenSize::MaxSide}));
}

}  // namespace
}  // namespace tavlin::testing

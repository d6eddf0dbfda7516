// The simulated Hayes modem in process, on a clock of our own: what each command line answers, and
// the call's life from the dial through +++, ATO and ATH.
#include "platform/lines/hayes_modem.h"
#include "tools/hostsim/host_call.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavlin::hostsim {
namespace {

using std::chrono::milliseconds;

class HayesModem : public ::testing::Test {
 protected:
  // Everything the modem and the host have queued to send.
  std::string Sent() {
    std::string all;
    while (!Out.Empty()) {
      const std::string_view front = Out.Front();
      all += front;
      Out.Consume(front.size());
    }
    return all;
  }
  // Types bytes at the current time; what came back.
  std::string Type(std::string_view bytes) {
    Modem.Receive(bytes, Now);
    Modem.Tick(Now);
    return Sent();
  }
  void Wait(milliseconds time) {
    Now += time;
    Modem.Tick(Now);
  }
  // In a call, the greeting read.
  void Connect() {
    ASSERT_EQ(Type("ATDT5550123\r"), "ATDT5550123\r");
    EXPECT_EQ(Modem.State(), THayesModem::TState::Dialing);
    Wait(milliseconds(60));
    ASSERT_EQ(Modem.State(), THayesModem::TState::Online);
    ASSERT_EQ(Sent().rfind("\r\nCONNECT 2400\r\n\x1b[2J", 0), 0u) << "then the host's greeting";
  }
  // +++ between guard times (100 ms in these tests): the call is held in command mode.
  std::string Escape() {
    Wait(milliseconds(150));
    std::string got = Type("+++");
    Wait(milliseconds(150));
    return got + Sent();
  }

  TOutputQueue Out{1};
  THostSession Host{Out, {}};
  THostCall Call{Host, milliseconds(50)};
  THayesModem Modem{[this](std::string_view text) { Out.Text(text); }, Call,
                    TModemOptions{false, milliseconds(100)}};
  TClock::time_point Now{};
};

TEST_F(HayesModem, CommandLinesAndWhatTheyAnswer) {
  struct TCase {
    const char* Line;
    const char* Answer;  // after the echo of the line and its CR
  } cases[] = {
      {"AT", "\r\nOK\r\n"},
      {"at", "\r\nOK\r\n"},
      {"AT&F&C1&D2 S0=0 E1 V1 Q0 X4 M0 L0", "\r\nOK\r\n"},
      {"ATZ", "\r\nOK\r\n"},
      {"AT S0=2", "\r\nOK\r\n"},
      {"ATS0?", "\r\n002\r\n\r\nOK\r\n"},
      {"ATS12?S2?", "\r\n050\r\n043\r\n\r\nOK\r\n"},
      {"ATI", "\r\n2400\r\n\r\nOK\r\n"},
      {"ATH", "\r\nOK\r\n"},
      {"ATH0", "\r\nOK\r\n"},
      {"ATH1", "\r\nOK\r\n"},
      {"ATZ1", "\r\nOK\r\n"},
      {"AT&F1", "\r\nOK\r\n"},
      {"AT&V",
       "\r\nACTIVE PROFILE:\r\nE1 Q0 V1\r\nS00:000 S01:000 S02:043 S03:013 S04:010 S05:008 S06:002\r\n"
       "S07:050 S08:002 S09:006 S10:014 S11:095 S12:050\r\n\r\nOK\r\n"},
      {"ATDT5550123;", "\r\nOK\r\n"},
      {"ATD;", "\r\nOK\r\n"},
      {"ATX", "\r\nOK\r\n"},
      {"AT&K3&W", "\r\nOK\r\n"},
      {"ATA", "\r\nNO CARRIER\r\n"},
      {"ATO", "\r\nNO CARRIER\r\n"},
      {"ATH2", "\r\nERROR\r\n"},
      {"ATZ2", "\r\nERROR\r\n"},
      {"AT&F2", "\r\nERROR\r\n"},
      {"AT&V2", "\r\nERROR\r\n"},
      {"ATDT555;0", "\r\nERROR\r\n"},
      {"ATX5", "\r\nERROR\r\n"},
      {"ATE2", "\r\nERROR\r\n"},
      {"ATS256=1", "\r\nERROR\r\n"},
      {"ATS0=256", "\r\nERROR\r\n"},
      {"ATS0", "\r\nERROR\r\n"},
      {"AT&Q", "\r\nERROR\r\n"},
      {"ATY", "\r\nERROR\r\n"},
      {"ATDT", "\r\nERROR\r\n"},
      {"ATDTfive", "\r\nERROR\r\n"},
      // A line without AT is no command: echoed, and nothing answered.
      {"hello", ""},
      {"TA", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(Type(std::string(c.Line) + "\r"), std::string(c.Line) + "\r" + c.Answer);
  }
  EXPECT_EQ(Type("\r"), "\r") << "an empty line answers nothing";
  EXPECT_EQ(Modem.State(), THayesModem::TState::Command) << "no dial ending in ; made a call";
  Type("ATS0?\r");
  EXPECT_EQ(Type("hello\r"), "hello\r");
  EXPECT_EQ(Type("A/"), "A/\r\n000\r\n\r\nOK\r\n") << "a line without AT is not the last command";
}

TEST_F(HayesModem, CommandsBeforeAnErrorTakeEffect) {
  EXPECT_EQ(Type("ATS0=7E0Y\r"), "ATS0=7E0Y\r\r\nERROR\r\n");
  EXPECT_EQ(Modem.Register(0), 7);
  EXPECT_EQ(Type("AT\r"), "\r\nOK\r\n") << "echo is off";
}

TEST_F(HayesModem, NumericAndQuietResults) {
  EXPECT_EQ(Type("ATE0V0\r"), "ATE0V0\r0\r");
  EXPECT_EQ(Type("ATY\r"), "4\r");
  EXPECT_EQ(Type("ATS3?\r"), "013\r\n0\r");
  EXPECT_EQ(Type("ATQ1\r"), "");
  EXPECT_EQ(Type("AT\r"), "");
  EXPECT_EQ(Type("ATI\r"), "2400\r\n") << "information is not a result code";
  EXPECT_EQ(Type("AT&F\r"), "\r\nOK\r\n") << "the factory profile: verbose, not quiet";
}

TEST_F(HayesModem, ASlashRepeatsTheLastLineAtOnce) {
  Type("ATS0=4S0?\r");
  EXPECT_EQ(Type("A/"), "A/\r\n004\r\n\r\nOK\r\n");
  EXPECT_EQ(Type("a/"), "a/\r\n004\r\n\r\nOK\r\n");
  // Not at the start of a line, a slash is a character like any other.
  EXPECT_EQ(Type("ATA/\r"), "ATA/\r\r\nNO CARRIER\r\n");
}

TEST_F(HayesModem, InACallEveryByteIsTheHostsAthToo) {
  Connect();
  const std::string got = Type("ATH\r");
  EXPECT_EQ(got.rfind("ATH\r\n", 0), 0u) << "the host's echo";
  EXPECT_EQ(got.find("OK"), std::string::npos);
  EXPECT_EQ(got.find("NO CARRIER"), std::string::npos);
  EXPECT_EQ(Modem.State(), THayesModem::TState::Online);
}

TEST_F(HayesModem, PlusesBetweenGuardTimesHoldTheCallAtoResumesAthEnds) {
  Connect();
  // Without silence before them, pluses are data.
  Wait(milliseconds(20));
  Type("a+++");
  Wait(milliseconds(300));
  EXPECT_EQ(Modem.State(), THayesModem::TState::Online);
  Type("\r");
  Sent();

  EXPECT_EQ(Escape(), "\r\nOK\r\n") << "the modem's answer, and no echo of the pluses by the host";
  EXPECT_EQ(Modem.State(), THayesModem::TState::Held);
  EXPECT_EQ(Type("ATS0?\r"), "ATS0?\r\r\n000\r\n\r\nOK\r\n") << "commands while the call is held";
  EXPECT_EQ(Type("ATD123\r"), "ATD123\r\r\nERROR\r\n") << "no dial over a held call";
  EXPECT_EQ(Type("ATO\r"), "ATO\r\r\nCONNECT 2400\r\n");
  EXPECT_EQ(Modem.State(), THayesModem::TState::Online);
  EXPECT_EQ(Type("x").rfind("x", 0), 0u) << "the host again";

  Wait(milliseconds(10));
  Type("\r");
  Sent();
  EXPECT_EQ(Escape(), "\r\nOK\r\n");
  EXPECT_EQ(Type("ATH1\r"), "ATH1\r\r\nOK\r\n");
  EXPECT_EQ(Modem.State(), THayesModem::TState::Held) << "off-hook keeps the held call";
  EXPECT_EQ(Type("ATH\r"), "ATH\r\r\nOK\r\n");
  EXPECT_EQ(Modem.State(), THayesModem::TState::Command);
  EXPECT_EQ(Type("ATO\r"), "ATO\r\r\nNO CARRIER\r\n") << "no call to go back to";
}

// The escape and the commands of command mode are the modem's: the host's line after ATO holds only
// what was typed online, so "bye" is the host's bye and not "+++ATObye".
TEST_F(HayesModem, NeitherTheEscapeNorCommandModeReachesTheHost) {
  Connect();
  Escape();
  EXPECT_EQ(Type("ATS0?\r"), "ATS0?\r\r\n000\r\n\r\nOK\r\n");
  EXPECT_EQ(Type("ATO\r"), "ATO\r\r\nCONNECT 2400\r\n");
  const std::string got = Type("bye\r");
  EXPECT_EQ(got.rfind("bye\r\n", 0), 0u) << "the host's echo of bye alone: " << got;
  EXPECT_EQ(got.substr(got.size() - 14), "\r\nNO CARRIER\r\n") << "the host said goodbye";
}

// Pluses that turn out to be text reach the host, in their place among the other bytes: fewer than
// three before a guard time of silence, three with a byte after them too soon, four.
TEST_F(HayesModem, PlusesThatAreNoEscapeAreTheHostsText) {
  struct TCase {
    const char* What;
    std::vector<std::string> Typed;  // each after 150 ms, a guard time and more
    bool GapBeforeLast;              // the last piece comes 20 ms after the one before it
    std::string Echo;                // what the host echoes of it all
  } cases[] = {
      {"two, then silence", {"++"}, false, "++"},
      {"three, then a letter too soon", {"+++", "a"}, true, "+++a"},
      {"four", {"++++"}, false, "++++"},
      {"one, then a letter", {"+", "b"}, true, "+b"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Connect();
    std::string echo;
    for (std::size_t i = 0; i < c.Typed.size(); ++i) {
      Wait(c.GapBeforeLast && i + 1 == c.Typed.size() ? milliseconds(20) : milliseconds(150));
      echo += Type(c.Typed[i]);
    }
    Wait(milliseconds(300));
    echo += Sent();
    EXPECT_EQ(echo, c.Echo);
    EXPECT_EQ(Modem.State(), THayesModem::TState::Online);
    const std::string end = Type("\rbye\r");
    EXPECT_NE(end.find("NO CARRIER"), std::string::npos) << "the call ends for the next case";
  }
}

TEST_F(HayesModem, ZEndsAHeldCall) {
  Connect();
  Escape();
  EXPECT_EQ(Type("ATZ\r"), "ATZ\r\r\nOK\r\n");
  EXPECT_EQ(Modem.State(), THayesModem::TState::Command);
}

TEST_F(HayesModem, TheHostHangingUpGivesNoCarrier) {
  Connect();
  const std::string got = Type("bye\r");
  EXPECT_NE(got.find("~{"), std::string::npos) << "the host's goodbye in HZ first";
  EXPECT_EQ(got.substr(got.size() - 14), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(Modem.State(), THayesModem::TState::Command);
  EXPECT_EQ(Type("AT\r"), "AT\r\r\nOK\r\n");
}

}  // namespace
}  // namespace tavlin::hostsim

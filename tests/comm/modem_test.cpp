#include "comm/modem.h"

#include <gtest/gtest.h>

#include "platform/testing/in_memory_comm.h"

namespace tavlin {
namespace {

class ModemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Port.Open();
    ASSERT_TRUE(Port.IsOpen());
  }

  TInMemoryComm Comm;
  TTermSettings Settings;
  TTermModes Modes;
  TPortLink Port{Comm, Settings};
};

TEST_F(ModemTest, InitSendsSequenceAndCarriageReturn) {
  SendModemInit(Port, Settings);
  EXPECT_EQ(Comm.Written, std::string("ATZ\r"));
  EXPECT_EQ(Comm.Written.size(), 4u);
}

TEST_F(ModemTest, EmptyInitSendsNothingAtAll) {
  Settings.ModemInit.clear();
  SendModemInit(Port, Settings);
  EXPECT_EQ(Comm.Written, "");
}

TEST_F(ModemTest, DialSendsPrefixNumberAndLineEndKeepingTheNumber) {
  const std::string number(50, '7');
  Settings.PhoneNumber = number;
  SendDial(Port, Settings);
  SendDial(Port, Settings);
  const std::string once = "ATDT" + number + "\r\n";
  EXPECT_EQ(Comm.Written, once + once);
  EXPECT_EQ(Settings.PhoneNumber, number);
}

TEST_F(ModemTest, DialWithEmptyTextsStillEndsTheLine) {
  Settings.DialPrefix.clear();
  Settings.PhoneNumber.clear();
  SendDial(Port, Settings);
  EXPECT_EQ(Comm.Written, "\r\n");
  Settings.DialPrefix = "ATDP";
  SendDial(Port, Settings);
  EXPECT_EQ(Comm.Written, "\r\nATDP\r\n");
}

// The commands themselves look at the line: without a port they make no call to the driver at all
// (the in-memory driver counts every call with an id that is not open), also once it has closed.
TEST(ModemWithoutPort, CommandsCallNoDriverFunctionAndHangUpHoldsNothing) {
  TInMemoryComm comm;
  TTermSettings settings;
  TPortLink port(comm, settings);
  for (bool openedFirst : {false, true}) {
    if (openedFirst) {
      port.Open();
      port.Close();
    }
    SendModemInit(port, settings);
    SendDial(port, settings);
    THangUp hangUp;
    hangUp.Start(port, TTermModes{}, {});
    EXPECT_FALSE(hangUp.Holding());
    EXPECT_FALSE(hangUp.Remaining({}));
  }
  EXPECT_EQ(comm.CallsWithoutPort, 0);
  EXPECT_EQ(comm.Written, "");
  EXPECT_TRUE(comm.DtrCalls.empty());
}

TEST_F(ModemTest, TheTextsTheCommandsSend) {
  EXPECT_EQ(ModemInitText(Settings), "ATZ\r");
  EXPECT_EQ(DialText(Settings), "ATDT" + Settings.PhoneNumber + "\r\n");
  Settings.ModemInit.clear();
  EXPECT_EQ(ModemInitText(Settings), "") << "no carriage return alone";
}

using std::chrono::milliseconds;
using TTime = THangUp::TTime;

// Hang Up drops DTR at once and raises it with the first tick a whole second later, never sooner;
// until then the caller is told how long it may sleep.
TEST_F(ModemTest, HangUpHoldsDtrLowForAWholeSecondThenATickRaisesIt) {
  const TTime t0{std::chrono::seconds(100)};
  THangUp hangUp;
  hangUp.Start(Port, Modes, t0);
  EXPECT_EQ(Comm.DtrCalls, std::vector<int>{CLRDTR});
  EXPECT_TRUE(hangUp.Holding());
  EXPECT_EQ(hangUp.Remaining(t0), DtrLowTime);
  EXPECT_EQ(hangUp.Remaining(t0 + std::chrono::microseconds(999'500)), milliseconds(1)) << "rounded up";
  for (milliseconds at : {milliseconds(0), milliseconds(500), milliseconds(999)}) {
    EXPECT_FALSE(hangUp.Tick(Port, t0 + at)) << at.count();
    EXPECT_FALSE(Comm.Dtr);
  }
  EXPECT_TRUE(hangUp.Tick(Port, t0 + DtrLowTime));
  EXPECT_EQ(Comm.DtrCalls, (std::vector<int>{CLRDTR, SETDTR}));
  EXPECT_TRUE(Comm.Dtr);
  EXPECT_FALSE(hangUp.Holding());
  EXPECT_FALSE(hangUp.Tick(Port, t0 + milliseconds(5000))) << "raised once";
  EXPECT_EQ(Comm.DtrCalls.size(), 2u);
}

TEST_F(ModemTest, HangUpTwiceDropsAndRaisesTwiceAndAgainWhileLowHoldsFromThen) {
  THangUp hangUp;
  const TTime t0{};
  hangUp.Start(Port, Modes, t0);
  hangUp.Tick(Port, t0 + DtrLowTime);
  hangUp.Start(Port, Modes, t0 + milliseconds(2000));
  hangUp.Tick(Port, t0 + milliseconds(3000));
  EXPECT_EQ(Comm.DtrCalls, (std::vector<int>{CLRDTR, SETDTR, CLRDTR, SETDTR}));
  // A second Hang Up half-way through the first: a whole second from the second one.
  hangUp.Start(Port, Modes, t0 + milliseconds(4000));
  hangUp.Start(Port, Modes, t0 + milliseconds(4500));
  EXPECT_FALSE(hangUp.Tick(Port, t0 + milliseconds(5000)));
  EXPECT_TRUE(hangUp.Tick(Port, t0 + milliseconds(5500)));
}

TEST_F(ModemTest, QuittingLeavesDtrLowAndCancelsARaiseToCome) {
  THangUp hangUp;
  hangUp.Start(Port, Modes, {});
  Modes.Quitting = true;
  hangUp.Start(Port, Modes, TTime{} + milliseconds(200));
  EXPECT_EQ(Comm.DtrCalls, (std::vector<int>{CLRDTR, CLRDTR}));
  EXPECT_FALSE(hangUp.Holding());
  EXPECT_FALSE(hangUp.Tick(Port, TTime{} + milliseconds(5000)));
  EXPECT_FALSE(Comm.Dtr);
}

// The port closed while DTR was low (Configure chose another one): nothing is raised on it, nor on
// the one that is open now, and nothing is held any more.
TEST_F(ModemTest, APortClosedWhileDtrIsLowIsNotRaised) {
  THangUp hangUp;
  hangUp.Start(Port, Modes, {});
  Port.Close();
  EXPECT_FALSE(hangUp.Tick(Port, TTime{} + DtrLowTime));
  EXPECT_FALSE(hangUp.Holding());
  EXPECT_EQ(Comm.DtrCalls, std::vector<int>{CLRDTR});
  EXPECT_EQ(Comm.CallsWithoutPort, 0);
}

}  // namespace
}  // namespace tavlin

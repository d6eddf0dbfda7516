#include "comm/modem.h"

#include <gtest/gtest.h>

#include "comm/port.h"
#include "platform/testing/fake_clock.h"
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
TEST(ModemWithoutPort, CommandsCallNoDriverFunctionAndHangUpDoesNotPause) {
  TInMemoryComm comm;
  TTermSettings settings;
  TFakeClock clock;
  TPortLink port(comm, settings);
  for (bool openedFirst : {false, true}) {
    if (openedFirst) {
      port.Open();
      port.Close();
    }
    SendModemInit(port, settings);
    SendDial(port, settings);
    HangUp(port, clock, TTermModes{});
  }
  EXPECT_EQ(comm.CallsWithoutPort, 0);
  EXPECT_EQ(comm.Written, "");
  EXPECT_TRUE(comm.DtrCalls.empty());
  EXPECT_TRUE(clock.Pauses.empty());
}

TEST_F(ModemTest, HangUpHoldsDtrLowForAWholeSecondThenRaisesIt) {
  TFakeClock clock;
  bool lowDuringPause = false;
  clock.DuringPause = [&] { lowDuringPause = !Comm.Dtr; };
  HangUp(Port, clock, Modes);
  EXPECT_EQ(Comm.DtrCalls, (std::vector<int>{CLRDTR, SETDTR}));
  EXPECT_TRUE(Comm.Dtr);
  EXPECT_EQ(clock.Pauses, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1000)});
  EXPECT_TRUE(lowDuringPause) << "DTR raised before the pause ended";
}

TEST_F(ModemTest, HangUpTwiceDropsAndRaisesTwice) {
  TFakeClock clock;
  HangUp(Port, clock, Modes);
  HangUp(Port, clock, Modes);
  EXPECT_EQ(Comm.DtrCalls, (std::vector<int>{CLRDTR, SETDTR, CLRDTR, SETDTR}));
  EXPECT_EQ(clock.Pauses.size(), 2u);
}

TEST_F(ModemTest, QuittingLeavesDtrLowWithoutPausing) {
  TFakeClock clock;
  Modes.Quitting = true;
  HangUp(Port, clock, Modes);
  EXPECT_EQ(Comm.DtrCalls, std::vector<int>{CLRDTR});
  EXPECT_FALSE(Comm.Dtr);
  EXPECT_TRUE(clock.Pauses.empty());
}

}  // namespace
}  // namespace tavlin

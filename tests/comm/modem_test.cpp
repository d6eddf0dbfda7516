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
    OpenCommPort(Comm, Settings, CommId);
    ASSERT_GE(CommId, 0);
  }

  TInMemoryComm Comm;
  TTermSettings Settings;
  TTermModes Modes;
  int16_t CommId = NoPort;
};

TEST_F(ModemTest, InitSendsSequenceAndCarriageReturn) {
  SendModemInit(Comm, Settings, CommId);
  EXPECT_EQ(Comm.Written, std::string("ATZ\r"));
  EXPECT_EQ(Comm.Written.size(), 4u);
}

TEST_F(ModemTest, EmptyInitSendsNothingAtAll) {
  Settings.ModemInit.clear();
  SendModemInit(Comm, Settings, CommId);
  EXPECT_EQ(Comm.Written, "");
}

TEST_F(ModemTest, DialSendsPrefixNumberAndLineEndKeepingTheNumber) {
  const std::string number(50, '7');
  Settings.PhoneNumber = number;
  SendDial(Comm, Settings, CommId);
  SendDial(Comm, Settings, CommId);
  const std::string once = "ATDT" + number + "\r\n";
  EXPECT_EQ(Comm.Written, once + once);
  EXPECT_EQ(Settings.PhoneNumber, number);
}

TEST_F(ModemTest, DialWithEmptyTextsStillEndsTheLine) {
  Settings.DialPrefix.clear();
  Settings.PhoneNumber.clear();
  SendDial(Comm, Settings, CommId);
  EXPECT_EQ(Comm.Written, "\r\n");
  Settings.DialPrefix = "ATDP";
  SendDial(Comm, Settings, CommId);
  EXPECT_EQ(Comm.Written, "\r\nATDP\r\n");
}

// The commands themselves look at the id: without a port they make no call to the driver at all
// (the in-memory driver counts every call with an id that is not open).
TEST(ModemWithoutPort, CommandsCallNoDriverFunctionAndHangUpDoesNotPause) {
  TInMemoryComm comm;
  TTermSettings settings;
  TFakeClock clock;
  for (int16_t id : {NoPort, int16_t{-2}, int16_t{-32768}}) {
    SendModemInit(comm, settings, id);
    SendDial(comm, settings, id);
    HangUp(comm, clock, id, TTermModes{});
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
  HangUp(Comm, clock, CommId, Modes);
  EXPECT_EQ(Comm.DtrCalls, (std::vector<int>{CLRDTR, SETDTR}));
  EXPECT_TRUE(Comm.Dtr);
  EXPECT_EQ(clock.Pauses, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1000)});
  EXPECT_TRUE(lowDuringPause) << "DTR raised before the pause ended";
}

TEST_F(ModemTest, HangUpTwiceDropsAndRaisesTwice) {
  TFakeClock clock;
  HangUp(Comm, clock, CommId, Modes);
  HangUp(Comm, clock, CommId, Modes);
  EXPECT_EQ(Comm.DtrCalls, (std::vector<int>{CLRDTR, SETDTR, CLRDTR, SETDTR}));
  EXPECT_EQ(clock.Pauses.size(), 2u);
}

TEST_F(ModemTest, QuittingLeavesDtrLowWithoutPausing) {
  TFakeClock clock;
  Modes.Quitting = true;
  HangUp(Comm, clock, CommId, Modes);
  EXPECT_EQ(Comm.DtrCalls, std::vector<int>{CLRDTR});
  EXPECT_FALSE(Comm.Dtr);
  EXPECT_TRUE(clock.Pauses.empty());
}

}  // namespace
}  // namespace tavlin

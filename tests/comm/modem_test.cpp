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
    Quitting = false;
    OpenCommPort(Comm, Settings, CommId);
    ASSERT_GE(CommId, 0);
  }
  void TearDown() override { Quitting = false; }

  TInMemoryComm Comm;
  TTermSettings Settings;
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

TEST(ModemWithoutPort, CommandsSendNothingAndHangUpDoesNothing) {
  TInMemoryComm comm;
  TTermSettings settings;
  TFakeClock clock({1, 2});
  SendModemInit(comm, settings, NoPort);
  SendDial(comm, settings, NoPort);
  HangUp(comm, clock, NoPort);
  EXPECT_EQ(comm.Written, "");
  EXPECT_TRUE(comm.DtrCalls.empty());
  EXPECT_EQ(clock.ReadingsTaken, 0u);
}

struct THangUpCase {
  const char* Name;
  std::vector<int> Readings;
  std::size_t ReadingsTaken;
};

class HangUpTest : public ModemTest, public ::testing::WithParamInterface<THangUpCase> {};

TEST_P(HangUpTest, DropsDtrUntilTheSecondsChangeThenRaisesIt) {
  // DTR must stay low for every reading of the clock during the pause.
  struct TWatchingClock : TFakeClock {
    TWatchingClock(std::vector<int> r, const TInMemoryComm& c) : TFakeClock(std::move(r)), Comm(c) {}
    int Seconds() override {
      EXPECT_FALSE(Comm.Dtr) << "DTR raised before the seconds changed";
      return TFakeClock::Seconds();
    }
    const TInMemoryComm& Comm;
  } clock(GetParam().Readings, Comm);

  HangUp(Comm, clock, CommId);
  EXPECT_EQ(Comm.DtrCalls, (std::vector<int>{CLRDTR, SETDTR}));
  EXPECT_TRUE(Comm.Dtr);
  EXPECT_EQ(clock.ReadingsTaken, GetParam().ReadingsTaken);
  EXPECT_EQ(static_cast<std::size_t>(clock.Naps), GetParam().ReadingsTaken - 2);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, HangUpTest,
    ::testing::Values(THangUpCase{"NextReadingDiffers", {10, 11}, 2},
                      THangUpCase{"SameSecondForAWhile", {10, 10, 10, 10, 11}, 5},
                      THangUpCase{"FiftyNineToZero", {59, 59, 59, 0}, 4},
                      THangUpCase{"ClockSteppedBack", {30, 29}, 2}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ModemTest, HangUpTwiceDropsAndRaisesTwice) {
  TFakeClock clock({5, 5, 6, 6, 7});
  HangUp(Comm, clock, CommId);
  HangUp(Comm, clock, CommId);
  EXPECT_EQ(Comm.DtrCalls, (std::vector<int>{CLRDTR, SETDTR, CLRDTR, SETDTR}));
}

TEST_F(ModemTest, QuittingLeavesDtrLowWithoutPausing) {
  TFakeClock clock({5, 5, 5, 6});
  Quitting = true;
  HangUp(Comm, clock, CommId);
  EXPECT_EQ(Comm.DtrCalls, std::vector<int>{CLRDTR});
  EXPECT_FALSE(Comm.Dtr);
  EXPECT_EQ(clock.ReadingsTaken, 0u);
  EXPECT_EQ(clock.Naps, 0);
}

}  // namespace
}  // namespace tavlin

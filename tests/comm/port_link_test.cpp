// The port link: the one owner of the open port's id, over the in-memory driver.
#include "comm/port_link.h"

#include <gtest/gtest.h>

#include "platform/testing/in_memory_comm.h"

namespace tavlin {
namespace {

class PortLinkTest : public ::testing::Test {
 protected:
  TInMemoryComm Comm;
  TTermSettings Settings;  // Com1 at the default line
  TPortLink Port{Comm, Settings};
};

TEST_F(PortLinkTest, OpensThePortTheSettingsNameSetsItsLineAndClosesIt) {
  EXPECT_FALSE(Port.IsOpen());
  Port.Open();
  ASSERT_TRUE(Port.IsOpen());
  EXPECT_EQ(Comm.OpenCalls, std::vector<std::string>{"Com1"});
  EXPECT_EQ(Comm.SetCommStateCalls, 1);
  Settings.ParityChar = 'e';
  Port.ApplyLineSettings();
  ASSERT_TRUE(Comm.LastDcb);
  EXPECT_EQ(Comm.LastDcb->Parity, TParity::Even);
  const int id = Port.PortId();
  Port.Close();
  EXPECT_FALSE(Port.IsOpen());
  EXPECT_EQ(Port.PortId(), NoPort);
  EXPECT_EQ(Comm.CloseCalls, std::vector<int>{id});
}

// A write says how much the driver took, so that the sender keeps the rest: nothing is lost
// unnoticed when the transmit queue is full.
TEST_F(PortLinkTest, WriteReturnsWhatTheDriverAcceptedAndRoomWhatIsLeft) {
  Port.Open();
  Comm.HoldTransmit = true;
  Comm.TxCapacity = 4;
  EXPECT_EQ(Port.Room().Capacity, 4u);
  EXPECT_EQ(Port.Room().Room, 4u);
  EXPECT_EQ(Port.Write("abcdef"), 4u);
  EXPECT_EQ(Port.Room().Room, 0u);
  EXPECT_EQ(Port.Write("ef"), 0u);
  EXPECT_TRUE(Port.WantsWrite());
  Comm.PumpTransmit(Port.PortId());
  EXPECT_EQ(Port.Write("ef"), 2u);
  EXPECT_EQ(Comm.Written, "abcdef");
}

TEST_F(PortLinkTest, ReadsWhatWaitsAndMovesDtr) {
  Port.Open();
  Comm.Receive("hi");
  EXPECT_EQ(Port.Waiting(), 2u);
  Byte bytes[4] = {};
  EXPECT_EQ(Port.Read(bytes, 4), 2);
  EXPECT_EQ(bytes[0], 'h');
  Port.SetDtr(false);
  Port.SetDtr(true);
  EXPECT_EQ(Comm.DtrCalls, (std::vector<int>{CLRDTR, SETDTR}));
}

// Without a port every operation of the line is a no-op that makes no driver call on an id.
TEST_F(PortLinkTest, WithoutAPortWritesTakeNothingAndDtrStaysAlone) {
  for (bool openedFirst : {false, true}) {
    if (openedFirst) {
      Port.Open();
      Port.Close();
    }
    EXPECT_EQ(Port.Write("abc"), 0u);
    EXPECT_EQ(Port.Room().Room, 0u);
    Port.SetDtr(false);
    EXPECT_FALSE(Port.DeviceGone());
  }
  EXPECT_EQ(Comm.CallsWithoutPort, 0);
  EXPECT_TRUE(Comm.DtrCalls.empty());
  EXPECT_EQ(Comm.Written, "");
}

TEST_F(PortLinkTest, AFailedOpenLeavesNoPort) {
  Comm.Missing[0] = true;
  Port.Open();
  EXPECT_FALSE(Port.IsOpen());
  EXPECT_EQ(Port.PortId(), NoPort);
}

}  // namespace
}  // namespace tavlin

// The one transmit queue over the port link: it keeps what the port does not take, in order, and
// tells the room left to a sender that must not overfill it.
#include "app/transmit_queue.h"

#include <gtest/gtest.h>

#include "platform/testing/in_memory_comm.h"

namespace tavlin {
namespace {

class TransmitQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Port.Open();
    ASSERT_TRUE(Port.IsOpen());
    Comm.HoldTransmit = true;
    Comm.TxCapacity = 4;
    Comm.DrainPerPump = 0;
  }
  void Drain() {
    Comm.DrainPerPump = SIZE_MAX;
    for (int i = 0; i < 100 && (Queue.Waiting() || !Comm.Pending.empty()); ++i) {
      Comm.PumpTransmit(Port.PortId());
      Queue.Flush();
    }
  }
  TInMemoryComm Comm;
  TTermSettings Settings;
  TPortLink Port{Comm, Settings};
  TTransmitQueue Queue{Port};
};

TEST_F(TransmitQueueTest, WhatThePortCannotTakeWaitsAndGoesOutInOrder) {
  EXPECT_EQ(Queue.Write("abc"), 3u);
  EXPECT_EQ(Queue.Write("def"), 3u);  // one byte fits, two wait
  EXPECT_EQ(Comm.Written, "abcd");
  EXPECT_EQ(Queue.WaitingBytes(), 2u);
  EXPECT_EQ(Queue.Write("g"), 1u);  // behind what waits, though nothing has room for it either
  Queue.Flush();
  EXPECT_FALSE(Queue.Moving()) << "nothing moved while the line took nothing";
  Drain();
  EXPECT_EQ(Comm.Written, "abcdefg");
  EXPECT_FALSE(Queue.Waiting());
}

TEST_F(TransmitQueueTest, RoomIsThePortsLessWhatWaits) {
  Comm.TxCapacity = 10;
  Queue.Write("12345678");
  EXPECT_EQ(Queue.Room().Room, 2u);
  Queue.Write("abcd");  // two taken, two wait
  EXPECT_EQ(Queue.Room().Capacity, 10u);
  EXPECT_EQ(Queue.Room().Room, 0u);
  Comm.DrainPerPump = 5;
  Comm.PumpTransmit(Port.PortId());  // five leave the port's queue: room for the two, then three
  EXPECT_EQ(Queue.Room().Room, 3u);
}

TEST_F(TransmitQueueTest, APortThatClosesTakesTheWaitingBytesWithIt) {
  Queue.Write("abcdef");
  ASSERT_TRUE(Queue.Waiting());
  Port.Close();
  Queue.Flush();
  EXPECT_FALSE(Queue.Waiting());
  EXPECT_EQ(Queue.Write("xyz"), 0u);
  Port.Open();
  Comm.DrainPerPump = SIZE_MAX;
  Comm.PumpTransmit(Port.PortId());
  EXPECT_EQ(Queue.Write("xyz"), 3u);
  EXPECT_EQ(Comm.Written, "abcdxyz");
}

// Hang Up holds the queue while DTR is low: everything waits, the room is none, and once released
// it goes in the order it was written.
TEST_F(TransmitQueueTest, AHeldQueueKeepsEverythingUntilReleased) {
  Comm.TxCapacity = 100;
  Queue.Hold(true);
  EXPECT_EQ(Queue.Write("ab"), 2u);
  EXPECT_EQ(Queue.Write("cd"), 2u);
  Queue.Flush();
  EXPECT_EQ(Comm.Written, "");
  EXPECT_EQ(Queue.Room().Room, 0u);
  Queue.Hold(false);
  Queue.Flush();
  EXPECT_EQ(Comm.Writes, std::vector<std::string>{"abcd"});
}

// What is written while a paste goes waits behind it and any paste begun meanwhile; what was
// written before the paste goes first. A stop drops the pastes alone.
TEST_F(TransmitQueueTest, PastesGoAheadOfWhatIsTypedMeanwhileAndAStopDropsThemAlone) {
  Queue.Write("abcdef");  // four taken, "ef" waits
  Queue.WritePaste("PASTE");
  Queue.Write("x");
  Queue.WritePaste("MORE");
  EXPECT_TRUE(Queue.PasteGoing());
  EXPECT_EQ(Queue.PasteTotal(), 9u);
  Comm.DrainPerPump = 4;
  Comm.PumpTransmit(Port.PortId());
  Queue.Flush();
  EXPECT_EQ(Comm.Written, "abcdefPA");
  EXPECT_EQ(Queue.PasteOut(), 0u) << "the paste's bytes are still in the port's queue";
  Queue.StopPaste();
  Drain();
  EXPECT_EQ(Comm.Written, "abcdefPAx");
  EXPECT_FALSE(Queue.PasteGoing());
}

// A driver that tells no capacity is taken at its word: its room is unbounded, and a flush still
// hands over a bounded amount so one poll stays short.
TEST_F(TransmitQueueTest, AFlushHandsOverABoundedAmount) {
  Comm.TxCapacity = SIZE_MAX;
  const std::string big(TTransmitQueue::MostPerFlush * 2 + 10, 'x');
  Queue.Write(big);
  EXPECT_EQ(Comm.Written.size(), TTransmitQueue::MostPerFlush);
  EXPECT_TRUE(Queue.Moving());
  Queue.Flush();
  Queue.Flush();
  EXPECT_EQ(Comm.Written, big);
  EXPECT_FALSE(Queue.Moving());
}

}  // namespace
}  // namespace tavlin

/*
 * Terminal settings are turned into a device name and a definition string, the string is parsed
 * into a control block, and the block is handed to the driver; these tests check each step and
 * then the whole path on an in-memory driver. OpenCommPort stores the new id in CommId only when
 * the open succeeds, and then applies the line settings to that port. A refusal stops the steps
 * after it: a failed open applies nothing, and a refused definition never reaches SetCommState.
 * CloseCommPort sets CommId back to NoPort, which makes later calls do nothing until the next
 * open.
 */
#include "comm/port.h"

#include <gtest/gtest.h>

#include "platform/comm_definition.h"
#include "platform/testing/in_memory_comm.h"

namespace tavlin {
namespace {

// Everything but the rate is a character, '8' and not 8, and is stored unchecked, so a case can
// also pass '\0' or a value no port accepts.
TTermSettings Line(char port, uint16_t baud, char parity, char data, char stop) {
  TTermSettings s;
  s.CommPort = port;
  s.BaudCode = baud;
  s.ParityChar = parity;
  s.DataBitsChar = data;
  s.StopBitsChar = stop;
  return s;
}

struct TNameCase {
  TTermSettings Settings;
  std::string Device;
  std::string Definition;
};

TEST(CommStrings, DeviceNameAndDefinitionAsTheTemplateBuildsThem) {
  // Only the first two digits of BaudCode reach the string. "com1:" fills positions 0 to 4 and the
  // digits 5 and 6, so 9600 and 96 both give "com1:96", and 65535 gives "com1:65". The builder
  // checks nothing: 'x', '9' and '3' pass through, and refusing them is left to the parser.
  const TNameCase cases[] = {
      {TTermSettings{}, "Com1", "com1:24,n,8,1"},
      {Line('2', 48, 'e', '7', '2'), "Com2", "com2:48,e,7,2"},
      {Line('1', 9600, 'n', '8', '1'), "Com1", "com1:96,n,8,1"},  // same as 96
      {Line('1', 96, 'n', '8', '1'), "Com1", "com1:96,n,8,1"},
      {Line('4', 19200, 'o', '8', '1'), "Com4", "com4:19,o,8,1"},
      {Line('3', 65535, 'n', '8', '1'), "Com3", "com3:65,n,8,1"},
      // A one-digit BaudCode puts its terminator at position 6 and ends the string there.
      {Line('1', 5, 'n', '8', '1'), "Com1", "com1:5"},
      {Line('1', 0, 'n', '8', '1'), "Com1", "com1:0"},
      // A line character without a character ends the string at its place.
      {Line('\0', 24, 'n', '8', '1'), "Com", "com"},
      {Line('1', 24, '\0', '8', '1'), "Com1", "com1:24,"},
      {Line('1', 24, 'n', '8', '\0'), "Com1", "com1:24,n,8,"},
      {Line('9', 24, 'x', '9', '3'), "Com9", "com9:24,x,9,3"},
  };
  for (const TNameCase& c : cases) {
    EXPECT_EQ(CommDeviceName(c.Settings), c.Device);
    EXPECT_EQ(CommDefinitionString(c.Settings), c.Definition);
  }
}

struct TParseCase {
  const char* Text;
  uint32_t Baud;  // 0: refused
  // These defaults are the 8N1 most rows expect, so a row spells them out only where it differs.
  TParity Parity = TParity::None;
  uint8_t Data = 8;
  uint8_t Stop = 1;
};

TEST(CommDefinition, ParsesTheRatesAndRefusesAnythingElse) {
  // No single factor leads from code to rate: 11 means 110, 12 means 1200 and 19 means 19200. A
  // code outside the list, such as 25, is refused and not rounded. Letter case does not matter,
  // but a trailing space does.
  const TParseCase cases[] = {
      {"com1:11,n,8,1", 110},
      {"com1:15,n,8,1", 150},
      {"com1:30,n,8,1", 300},
      {"com1:60,n,8,1", 600},
      {"com1:12,n,8,1", 1200},
      {"com1:24,n,8,1", 2400},
      {"com1:48,n,8,1", 4800},
      {"com1:96,n,8,1", 9600},
      {"com1:19,n,8,1", 19200},
      {"com2:48,e,7,2", 4800, TParity::Even, 7, 2},
      {"COM3:24,O,5,1", 2400, TParity::Odd, 5, 1},
      {"com1:5", 0},
      {"com1:0", 0},
      {"com", 0},
      {"com1:24,", 0},
      {"com1:25,n,8,1", 0},
      {"com1:65,n,8,1", 0},
      {"com0:24,n,8,1", 0},
      {"com5:24,n,8,1", 0},
      {"com1:24,x,8,1", 0},
      {"com1:24,n,4,1", 0},
      {"com1:24,n,9,1", 0},
      {"com1:24,n,8,3", 0},
      {"com1:24,n,8,1 ", 0},
      {"lpt1:24,n,8,1", 0},
      {"com1;24,n,8,1", 0},
  };
  for (const TParseCase& c : cases) {
    DCB dcb;
    // No accepted code yields 12345, so finding it afterwards proves that the parser wrote no
    // rate.
    dcb.BaudRate = 12345;
    int result = ParseCommDefinition(c.Text, dcb);
    if (c.Baud == 0) {
      EXPECT_LT(result, 0) << c.Text;
      EXPECT_EQ(dcb.BaudRate, 12345u) << "a refused string leaves the block alone: " << c.Text;
      continue;
    }
    ASSERT_EQ(result, 0) << c.Text;
    EXPECT_EQ(dcb.BaudRate, c.Baud) << c.Text;
    EXPECT_EQ(dcb.Parity, c.Parity) << c.Text;
    EXPECT_EQ(dcb.ByteSize, c.Data) << c.Text;
    EXPECT_EQ(dcb.StopBits, c.Stop) << c.Text;
  }
}

TEST(CommDefinition, PortNames) {
  EXPECT_EQ(PortIndexFromName("Com1"), 0);
  EXPECT_EQ(PortIndexFromName("COM4"), 3);
  // "Com12" must be refused as a whole, not read as Com1 with something after it.
  for (std::string_view bad : {"Com", "Com0", "Com5", "Com12", "Lpt1", ""})
    EXPECT_LT(PortIndexFromName(bad), 0) << bad;
}

// GoogleTest builds a new fixture for each test, so every test starts with no port open and an
// empty call record.
class PortTest : public ::testing::Test {
 protected:
  TInMemoryComm Comm;
  TTermSettings Settings;
  int16_t CommId = NoPort;
};

TEST_F(PortTest, OpenAppliesTheLineSettingsToTheNewPort) {
  Settings = Line('2', 48, 'e', '7', '2');
  OpenCommPort(Comm, Settings, CommId);
  ASSERT_GE(CommId, 0);
  EXPECT_EQ(Comm.OpenCalls, std::vector<std::string>{"Com2"});
  EXPECT_EQ(Comm.LastInQueue, 1024u);
  EXPECT_EQ(Comm.LastOutQueue, 4096u);
  EXPECT_EQ(Comm.Definitions, std::vector<std::string>{"com2:48,e,7,2"});
  ASSERT_TRUE(Comm.LastDcb);
  // SetCommState receives nothing but the block, so its Id has to name the port that was just
  // opened.
  EXPECT_EQ(Comm.LastDcb->Id, static_cast<uint8_t>(CommId));
  EXPECT_EQ(Comm.LastDcb->BaudRate, 4800u);
  EXPECT_EQ(Comm.LastDcb->Parity, TParity::Even);
  EXPECT_EQ(Comm.LastDcb->ByteSize, 7);
  EXPECT_EQ(Comm.LastDcb->StopBits, 2);
}

TEST_F(PortTest, FailedOpenKeepsCommIdAndAppliesNothing) {
  Comm.OpenFails = true;
  OpenCommPort(Comm, Settings, CommId);
  EXPECT_EQ(CommId, NoPort);
  EXPECT_TRUE(Comm.Definitions.empty());
  EXPECT_EQ(Comm.SetCommStateCalls, 0);

  // A failed open while a port is open leaves that port in use.
  Comm.OpenFails = false;
  OpenCommPort(Comm, Settings, CommId);
  ASSERT_EQ(CommId, 0);
  Settings.CommPort = '3';
  // Missing counts from 0, so index 2 is Com3.
  Comm.Missing[2] = true;
  OpenCommPort(Comm, Settings, CommId);
  EXPECT_EQ(CommId, 0);
  EXPECT_TRUE(Comm.IsOpen(0));
}

TEST_F(PortTest, OpeningTheHeldPortAgainFails) {
  OpenCommPort(Comm, Settings, CommId);
  // A separate id keeps the first port's id intact and shows that the failed open wrote nothing to
  // it.
  int16_t second = NoPort;
  OpenCommPort(Comm, Settings, second);
  EXPECT_EQ(second, NoPort);
  EXPECT_EQ(Comm.SetCommStateCalls, 1);
}

TEST_F(PortTest, RefusedDefinitionSkipsSetCommState) {
  OpenCommPort(Comm, Settings, CommId);
  ASSERT_EQ(Comm.SetCommStateCalls, 1);
  // These build "com1:5", "com1:0" and "com1:25,n,8,1": two strings cut short and one complete
  // string with an unknown rate.
  for (uint16_t baud : {5, 0, 25}) {
    Settings.BaudCode = baud;
    ApplyLineSettings(Comm, Settings, CommId);
  }
  Settings = Line('1', 24, 'q', '8', '1');
  ApplyLineSettings(Comm, Settings, CommId);
  // The single call is the one from the open. The driver did see the refused strings, as
  // Definitions shows, but no block followed them.
  EXPECT_EQ(Comm.SetCommStateCalls, 1);
  EXPECT_EQ(Comm.Definitions.back(), "com1:24,q,8,1");
}

TEST_F(PortTest, ApplyLineSettingsKeepsThePortOpen) {
  OpenCommPort(Comm, Settings, CommId);
  Settings.BaudCode = 96;
  ApplyLineSettings(Comm, Settings, CommId);
  EXPECT_EQ(Comm.OpenCalls.size(), 1u);
  EXPECT_TRUE(Comm.CloseCalls.empty());
  EXPECT_EQ(Comm.LastDcb->BaudRate, 9600u);
}

TEST_F(PortTest, ApplyLineSettingsWithoutPortDoesNothing) {
  ApplyLineSettings(Comm, Settings, CommId);
  // Without a port, not even the definition string is handed to the driver.
  EXPECT_TRUE(Comm.Definitions.empty());
  EXPECT_EQ(Comm.SetCommStateCalls, 0);
}

TEST_F(PortTest, CloseOnlyWhenOpenThenNoPort) {
  CloseCommPort(Comm, CommId);
  EXPECT_TRUE(Comm.CloseCalls.empty());
  EXPECT_EQ(CommId, NoPort);
  OpenCommPort(Comm, Settings, CommId);
  // CloseCommPort overwrites CommId, so the id is kept here for the checks that follow.
  int16_t opened = CommId;
  CloseCommPort(Comm, CommId);
  EXPECT_EQ(Comm.CloseCalls, std::vector<int>{opened});
  EXPECT_EQ(CommId, NoPort);
  EXPECT_FALSE(Comm.IsOpen(opened));
  // The port is free again.
  OpenCommPort(Comm, Settings, CommId);
  EXPECT_EQ(CommId, opened);
}

TEST_F(PortTest, PortChangeClosesOldBeforeOpeningNew) {
  OpenCommPort(Comm, Settings, CommId);
  // Closing first means that a failed open leaves no port at all, unlike an open tried while the
  // old port is still held, which keeps the old id.
  CloseCommPort(Comm, CommId);
  Settings.CommPort = '2';
  Comm.Missing[1] = true;
  OpenCommPort(Comm, Settings, CommId);
  EXPECT_EQ(CommId, NoPort);
  // The driver records the failed attempt too, so Com2 is listed although it never opened.
  EXPECT_EQ(Comm.OpenCalls, (std::vector<std::string>{"Com1", "Com2"}));
}

}  // namespace
}  // namespace tavlin

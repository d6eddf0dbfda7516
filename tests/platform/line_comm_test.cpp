// Each port to the driver of its kind of line.
#include "platform/posix/line_comm.h"

#include <gtest/gtest.h>

#include "platform/testing/in_memory_comm.h"

namespace tavlin {
namespace {

// Puts TLineComm in front of two drivers, an in-memory one for devices and a TStreamComm for
// network addresses, and checks which of them each call reaches. The port map decides the route,
// and the counters and lists kept by the in-memory driver show what came its way. The second test
// changes a port's address between opens, which works only while the port is closed.
TEST(LineComm, SerialPortsToTheDevicesAndNetworkPortsToTheNetwork) {
  TPortMap map;
  // The index is the port number less one: Com1 and Com3 are network lines, Com2 is a device and
  // Com4 is a tcp address without its port.
  map.Devices = {"tcp://127.0.0.1:9", "/dev/ttyS1", "telnet://[::1]", "tcp://bad"};
  TInMemoryComm devices;
  TStreamComm network(map);
  TLineComm line(devices, network);

  EXPECT_EQ(line.OpenComm("Com2", 1024, 4096), 1);
  EXPECT_EQ(line.OpenComm("COM1", 1024, 4096), 0);
  EXPECT_EQ(line.OpenComm("Com4", 1024, 4096), -1) << "a malformed address is refused, not opened as a path";
  // Com5 lies past the end of the map, and the list below shows that neither it nor Com4 reached
  // the device driver.
  EXPECT_EQ(line.OpenComm("Com5", 1024, 4096), -1);
  EXPECT_EQ(devices.OpenCalls, std::vector<std::string>{"Com2"});
  EXPECT_EQ(line.PortCondition("Com4").Error.Detail, "tcp:// needs a port: tcp://HOST:PORT");

  DCB dcb;
  ASSERT_EQ(line.BuildCommDCB("com2:96,n,8,1", dcb), 0);
  // SetCommState takes no port argument, so the route comes from the port that BuildCommDCB read
  // out of "com2:" into the DCB.
  EXPECT_EQ(line.SetCommState(dcb), 0);
  EXPECT_EQ(devices.SetCommStateCalls, 1);
  ASSERT_EQ(line.BuildCommDCB("com1:96,n,8,1", dcb), 0);
  EXPECT_EQ(line.SetCommState(dcb), 0);
  EXPECT_EQ(devices.SetCommStateCalls, 1) << "the network line took it";
  EXPECT_FALSE(line.PortCondition("Com1").Line) << "line settings mean nothing on a network line";
  EXPECT_EQ(line.PortCondition("Com1").Link, "connecting");

  // The port map's speed belongs to the device's driver, asked by name.
  devices.MappedSpeeds[1] = 115200;
  // Index 1 of MappedSpeeds is Com2. Com1 is a network line and answers 0.
  EXPECT_EQ(line.MappedSpeed("Com2"), 115200u);
  line.DropMappedSpeed("Com2");
  EXPECT_EQ(devices.MappedSpeeds[1], 0u);
  EXPECT_EQ(line.MappedSpeed("Com1"), 0u);
  EXPECT_TRUE(line.HasModem(1));
  EXPECT_FALSE(line.HasModem(0)) << "a tcp line has no modem";

  devices.HoldTransmit = true;
  // With transmission held, the three bytes are still waiting when PurgeTransmit comes, so there
  // is something to drop.
  EXPECT_EQ(line.WriteComm(1, reinterpret_cast<const Byte*>("AT\r"), 3), 3);
  EXPECT_EQ(devices.Written, "AT\r");
  line.PurgeTransmit(1);
  EXPECT_EQ(devices.Purged, "AT\r") << "a stopped paste's bytes dropped by the device's driver";
  EXPECT_EQ(line.CloseComm(0), 0);
  EXPECT_EQ(line.CloseComm(1), 0);
  EXPECT_EQ(devices.CloseCalls, std::vector<int>{1});
}

// A port given a network line for the run (a directory entry dialled) goes to the network from its
// next open; a port open there, a device path and a bad index are refused and change nothing.
TEST(LineComm, APortGivenANetworkLineGoesToTheNetworkFromItsNextOpen) {
  TPortMap map;
  map.Devices[1] = "/dev/ttyS1";
  TInMemoryComm devices;
  TStreamComm network(map);
  TLineComm line(devices, network);
  ASSERT_EQ(line.OpenComm("Com2", 1024, 4096), 1);
  EXPECT_EQ(line.CloseComm(1), 0);
  EXPECT_FALSE(network.SetDevice(1, "/dev/ttyUSB0", false)) << "a device is not the network's";
  EXPECT_FALSE(network.SetDevice(4, "tcp://127.0.0.1:9", false));
  EXPECT_FALSE(network.Serves(1));
  // Setting a program as the address succeeds; the refusal comes only when the port is opened.
  ASSERT_TRUE(network.SetDevice(1, "exec:cat", false));
  EXPECT_EQ(line.OpenComm("Com2", 1024, 4096), -1) << "a program only where it may run";
  EXPECT_EQ(line.PortCondition("Com2").Error.Detail.rfind("refused: ", 0), 0u);
  ASSERT_TRUE(network.SetDevice(1, "tcp://127.0.0.1:9", false));
  // The open returns the port's index without waiting for the connection, so nothing has to listen
  // on port 9.
  EXPECT_EQ(line.OpenComm("Com2", 1024, 4096), 1);
  EXPECT_EQ(devices.OpenCalls, std::vector<std::string>{"Com2"}) << "the second open went to the network";
  EXPECT_EQ(line.PortCondition("Com2").Device, "tcp://127.0.0.1:9");
  EXPECT_FALSE(line.HasModem(1));
  EXPECT_FALSE(network.SetDevice(1, "tcp://127.0.0.1:10", false)) << "not while it is open";
  EXPECT_EQ(line.PortCondition("Com2").Device, "tcp://127.0.0.1:9");
  EXPECT_EQ(line.CloseComm(1), 0);
}

}  // namespace
}  // namespace tavlin

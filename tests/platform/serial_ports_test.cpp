// The serial devices of a machine laid out in a folder, and who holds a real pseudo-terminal.
#include "platform/posix/serial_ports.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

namespace tavlin {
namespace {

namespace fs = std::filesystem;

// Lays out a small machine in a temporary folder, with its own sys, dev, proc and lock trees, so
// that ListSerialPorts can be tested without real hardware. Tests add ttys, USB details and lock
// files, then compare the listing and its printed form. The folder goes when the object does. The
// last test uses no such tree: it opens a real pseudo-terminal and asks which processes hold it.
struct TMachine {
  fs::path Root;
  TSerialRoots Roots;

  TMachine() {
    // mkdtemp writes the chosen name over the X's, so it needs a string it may change.
    std::string name = (fs::temp_directory_path() / "tavlin-ports-XXXXXX").string();
    Root = ::mkdtemp(name.data());
    Roots = {Root / "sys", Root / "dev", Root / "proc", Root / "lock"};
    for (const auto& p :
         {Roots.Sys / "class" / "tty", Roots.Dev / "serial" / "by-id", Roots.Proc, Roots.Lock})
      fs::create_directories(p);
  }
  ~TMachine() { fs::remove_all(Root); }

  // Makes the parent folders as well, so a test can name a deep path directly.
  void File(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  // A tty in sysfs: its device folder, a driver, and for a UART its type.
  fs::path Tty(const std::string& name, const fs::path& deviceFolder, const std::string& driver,
               const char* type) {
    const fs::path tty = Roots.Sys / "class" / "tty" / name;
    fs::create_directories(tty);
    // An empty folder leaves the tty without its device link, which is how a virtual console
    // looks.
    if (!deviceFolder.empty()) {
      fs::create_directories(deviceFolder);
      fs::create_directory_symlink(deviceFolder, tty / "device");
      const fs::path drivers = Roots.Sys / "bus" / "drivers" / driver;
      fs::create_directories(drivers);
      fs::create_directory_symlink(drivers, deviceFolder / "driver");
    }
    // A null type writes no file, as for the USB port below.
    if (type) File(tty / "type", type);
    return tty;
  }
};

TEST(SerialPorts, HardwarePortsWithTheirNamesDriversAndHolders) {
  TMachine m;
  // The USB details lie two folders above the tty's own device folder, 1-1/1-1:1.0/ttyUSB0, so the
  // listing has to climb to find them.
  const fs::path usb = m.Roots.Sys / "devices" / "pci0000:00" / "usb1" / "1-1";
  m.File(usb / "idVendor", "0403\n");
  m.File(usb / "idProduct", "6001\n");
  m.File(usb / "manufacturer", "FTDI\n");
  m.File(usb / "product", "FT232R USB UART\n");
  m.File(usb / "serial", "A1B2C3\n");
  m.Tty("ttyUSB0", usb / "1-1:1.0" / "ttyUSB0", "ftdi_sio", nullptr);
  // The two UARTs differ in name and type only: the one with type 4 is listed and the one with
  // type 0 is left out.
  m.Tty("ttyS0", m.Roots.Sys / "devices" / "platform" / "serial8250" / "tty" / "ttyS0", "serial8250", "4\n");
  m.Tty("ttyS1", m.Roots.Sys / "devices" / "platform" / "serial8250" / "tty" / "ttyS1", "serial8250", "0\n");
  m.Tty("tty1", {}, "", nullptr);  // a virtual console: no device behind it
  fs::create_symlink("../../ttyUSB0",
                     m.Roots.Dev / "serial" / "by-id" / "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
  // The PID is padded to ten columns, so 1234 gets six spaces before it. It is this test's own
  // PID, a process sure to be running, so the lock counts.
  m.File(m.Roots.Lock / "LCK..ttyS0",
         std::string(10 - std::to_string(::getpid()).size(), ' ') + std::to_string(::getpid()) + "\n");
  m.File(m.Roots.Lock / "LCK..ttyUSB0", "    999999\n");  // a process long gone

  const auto ports = ListSerialPorts(m.Roots);
  // Four ttys went in; ttyS1 and tty1 are missing from the result. The check must stop the test
  // here, as the lines below index both entries.
  ASSERT_EQ(ports.size(), 2u) << FormatSerialPorts(ports);
  EXPECT_EQ(ports[0].Device, (m.Roots.Dev / "ttyS0").string());
  EXPECT_EQ(ports[0].Driver, "serial8250");
  EXPECT_EQ(ports[0].LockedBy, ::getpid());
  EXPECT_EQ(ports[1].Device, (m.Roots.Dev / "ttyUSB0").string());
  EXPECT_EQ(ports[1].Driver, "ftdi_sio");
  EXPECT_EQ(ports[1].UsbVendor + ":" + ports[1].UsbProduct, "0403:6001");
  EXPECT_EQ(ports[1].LockedBy, 0) << "a stale lock holds nothing";
  ASSERT_EQ(ports[1].ById.size(), 1u);
  EXPECT_EQ(FormatSerialPorts(ports),
            m.Roots.Dev.string() + "/ttyS0  serial8250  in use by PID " + std::to_string(::getpid()) +
                " (lock file)\n" + m.Roots.Dev.string() +
                "/ttyUSB0  ftdi_sio  USB 0403:6001 FTDI FT232R USB UART A1B2C3  free\n    " +
                ports[1].ById[0] + "\n");
  EXPECT_EQ(FormatSerialPorts({}), "No serial devices found.\n");
}

TEST(SerialPorts, ProcessesHoldingADeviceOpen) {
  // O_NOCTTY keeps the terminal from becoming this process's controlling terminal. The slave side
  // can be opened only after grantpt and unlockpt.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  // This process already has the master open, but that does not count as holding the slave.
  EXPECT_TRUE(ProcessesHolding(slave).empty());
  const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ProcessesHolding(slave), std::vector<pid_t>{::getpid()});
  EXPECT_TRUE(ProcessesHolding("/etc/passwd").empty()) << "not a device";
  ::close(fd);
  ::close(master);
}

}  // namespace
}  // namespace tavlin

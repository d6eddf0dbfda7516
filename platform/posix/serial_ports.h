#pragma once
// The serial devices this machine has, as `tavlin --list-ports` tells them: each tty that sysfs
// shows backed by hardware (a UART that is present, a USB adapter, a board's own port), its
// /dev/serial/by-id names, its driver, the USB vendor and product where there is one, and who
// holds it (a UUCP lock, or a process that has it open).
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tavlin {

struct TSerialPortInfo {
  std::string Device;             // /dev/ttyUSB0
  std::vector<std::string> ById;  // the /dev/serial/by-id links that name it
  std::string Driver;             // ftdi_sio, cp210x, cdc_acm, serial8250, ...
  std::string UsbVendor, UsbProduct, Manufacturer, Product, SerialNumber;
  pid_t LockedBy = 0;           // the living process a UUCP lock names
  std::vector<pid_t> OpenedBy;  // processes with the device open
};

// Where the lists are read, so that tests can lay out a machine of their own.
struct TSerialRoots {
  std::filesystem::path Sys = "/sys", Dev = "/dev", Proc = "/proc", Lock = "/run/lock";
};

std::vector<TSerialPortInfo> ListSerialPorts(const TSerialRoots& roots = {});
// The processes that hold the device open (compared by device number, so any name of it counts).
std::vector<pid_t> ProcessesHolding(const std::filesystem::path& device,
                                    const std::filesystem::path& proc = "/proc");
// One entry a paragraph: the device with its driver, USB identity and holder, its by-id names below.
std::string FormatSerialPorts(const std::vector<TSerialPortInfo>& ports);

}  // namespace tavlin

/*
 * Builds the port list in passes: sysfs tty entries give device, driver and USB identity, by-id
 * links are then matched to them, and last each port is checked for holders. All of it is read
 * afresh from the given roots, with no state kept between calls. A folder that cannot be opened
 * counts as empty, so a missing by-id folder costs only those names.
 */
#include "platform/posix/serial_ports.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <system_error>

#include "platform/posix/port_lock.h"

namespace tavlin {

namespace fs = std::filesystem;

namespace {

// A file that is missing or cannot be read gives an empty string, the same as an empty attribute.
std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// A sysfs tty backed by hardware has a device link; a serial8250 slot with no UART behind it says
// type 0 (PORT_UNKNOWN).
bool IsHardwarePort(const fs::path& tty) {
  std::error_code ec;
  if (!fs::exists(tty / "device", ec)) return false;
  const fs::path type = tty / "type";
  // Without a type file the device link alone decides; a type that cannot be read is not "0" and
  // so still counts as hardware.
  return !fs::exists(type, ec) || FirstLine(type) != "0";
}

void ReadUsbIdentity(const fs::path& tty, TSerialPortInfo& port) {
  std::error_code ec;
  // Resolved first because parent_path only cuts text: from the link itself it would climb the
  // class folder, not the device tree.
  fs::path at = fs::canonical(tty / "device", ec);
  // The USB device is the first folder above the interface that holds idVendor.
  for (int up = 0; !ec && up < 4 && !at.empty() && at != at.root_path(); ++up, at = at.parent_path()) {
    if (!fs::exists(at / "idVendor", ec)) continue;
    port.UsbVendor = FirstLine(at / "idVendor");
    port.UsbProduct = FirstLine(at / "idProduct");
    port.Manufacturer = FirstLine(at / "manufacturer");
    port.Product = FirstLine(at / "product");
    port.SerialNumber = FirstLine(at / "serial");
    return;
  }
}

// The lock's names as programs write them for a device below /dev: its path there with "/" as "_"
// (minicom, picocom: LCK..pts_3) and its base name (Taylor UUCP's cu: LCK..3).
pid_t LiveLockHolder(const TSerialRoots& roots, const std::string& device) {
  // /dev/pts/3 gives pts/3, then pts_3. For /dev/ttyUSB0 both names below come out the same.
  std::string relative = fs::path(device).lexically_relative(roots.Dev).string();
  std::replace(relative.begin(), relative.end(), '/', '_');
  for (const std::string& name : {relative, fs::path(device).filename().string()}) {
    std::ifstream in(roots.Lock / ("LCK.." + name), std::ios::binary);
    if (!in) continue;
    const std::string contents{std::istreambuf_iterator<char>(in), {}};
    const pid_t pid = TUucpLock::ParseLockPid(contents);
    // Signal 0 delivers nothing and only tests that the process exists; EPERM means it does, under
    // another user. A PID of 0 would address the caller's own group and seem alive. A lock whose
    // process has ended is passed over.
    if (pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM)) return pid;
  }
  return 0;
}

}  // namespace

std::vector<pid_t> ProcessesHolding(const fs::path& device, const fs::path& proc) {
  struct stat wanted;
  // st_rdev identifies a device only for device files, so anything else has no holders.
  if (::stat(device.c_str(), &wanted) != 0 || !S_ISCHR(wanted.st_mode)) return {};
  std::vector<pid_t> holders;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(proc, ec)) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    // Another user's fd folder is often unreadable without privilege and is then skipped, so an
    // empty result does not prove the device unused.
    std::error_code fdError;
    for (const auto& fd : fs::directory_iterator(entry.path() / "fd", fdError)) {
      struct stat st;
      if (::stat(fd.path().c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == wanted.st_rdev) {
        holders.push_back(static_cast<pid_t>(std::stol(name)));
        // One match is enough; going on would list a process twice when it has the device open on
        // two descriptors.
        break;
      }
    }
  }
  std::sort(holders.begin(), holders.end());
  return holders;
}

std::vector<TSerialPortInfo> ListSerialPorts(const TSerialRoots& roots) {
  std::vector<TSerialPortInfo> ports;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(roots.Sys / "class" / "tty", ec)) {
    if (!IsHardwarePort(entry.path())) continue;
    TSerialPortInfo port;
    port.Device = (roots.Dev / entry.path().filename()).string();
    std::error_code driverError;
    // The link leads to the driver's folder, whose last part is its name. A missing link gives an
    // empty one.
    port.Driver = fs::read_symlink(entry.path() / "device" / "driver", driverError).filename();
    ReadUsbIdentity(entry.path(), port);
    ports.push_back(std::move(port));
  }
  // Directory order is unspecified. The sort is by text, so ttyS10 comes before ttyS2.
  std::sort(ports.begin(), ports.end(), [](const auto& a, const auto& b) { return a.Device < b.Device; });
  for (const auto& link : fs::directory_iterator(roots.Dev / "serial" / "by-id", ec)) {
    std::error_code linkError;
    // A relative link such as ../../ttyUSB0 counts from its own folder, so that is put in front
    // before resolving.
    const fs::path target =
        fs::weakly_canonical(link.path().parent_path() / fs::read_symlink(link.path(), linkError));
    if (linkError) continue;
    for (auto& port : ports)
      if (fs::path(port.Device).filename() == target.filename()) port.ById.push_back(link.path().string());
  }
  for (auto& port : ports) {
    std::sort(port.ById.begin(), port.ById.end());
    port.LockedBy = LiveLockHolder(roots, port.Device);
    port.OpenedBy = ProcessesHolding(port.Device, roots.Proc);
  }
  return ports;
}

std::string FormatSerialPorts(const std::vector<TSerialPortInfo>& ports) {
  if (ports.empty()) return "No serial devices found.\n";
  std::string text;
  for (const auto& port : ports) {
    text += port.Device;
    if (!port.Driver.empty()) text += "  " + port.Driver;
    if (!port.UsbVendor.empty()) {
      text += "  USB " + port.UsbVendor + ":" + port.UsbProduct;
      for (const std::string* s : {&port.Manufacturer, &port.Product, &port.SerialNumber})
        if (!s->empty()) text += " " + *s;
    }
    // A lock is told in preference to open descriptors; "free" means that neither was found.
    if (port.LockedBy) {
      text += "  in use by PID " + std::to_string(port.LockedBy) + " (lock file)";
    } else if (!port.OpenedBy.empty()) {
      text += "  open by PID";
      for (pid_t pid : port.OpenedBy) text += " " + std::to_string(pid);
    } else {
      text += "  free";
    }
    text += "\n";
    for (const auto& name : port.ById) text += "    " + name + "\n";
  }
  return text;
}

}  // namespace tavlin

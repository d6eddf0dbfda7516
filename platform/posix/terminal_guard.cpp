/*
 * Collects the device numbers of terminals that must not become ports, from sysfs, /proc and the
 * standard descriptors, and checks a candidate against them. The comparison is by number and not
 * by path, so a link or a second node for the same device is refused too. The collected lists are
 * a snapshot, and a source that cannot be read adds nothing to them.
 */
#include "platform/posix/terminal_guard.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tavlin {
namespace {

// Serial ports share major 4 and start at minor 64 (ttyS0), so the run must end at 63.
constexpr unsigned VirtualConsoleMajor = 4, VirtualConsoles = 64;
const dev_t DevTty = ::makedev(5, 0), DevConsole = ::makedev(5, 1), DevPtmx = ::makedev(5, 2);

// A file that cannot be opened gives an empty string, which the parsers turn into no names or
// nullopt.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<dev_t> NamedTty(const std::string& name) {
  if (name.find('/') != std::string::npos || name.empty()) return std::nullopt;
  if (auto number = ParseDeviceNumber(Slurp("/sys/class/tty/" + name + "/dev"))) return number;
  struct stat st {};
  if (::stat(("/dev/" + name).c_str(), &st) == 0 && S_ISCHR(st.st_mode)) return st.st_rdev;
  return std::nullopt;
}

}  // namespace

bool TDeviceRun::Holds(dev_t device) const {
  // The minor is compared before the subtraction, which is unsigned and would wrap. From 4:0 with
  // Count 64, 4:63 is held and 4:64 is not.
  return ::major(device) == ::major(First) && ::minor(device) >= ::minor(First) &&
         ::minor(device) - ::minor(First) < Count;
}

std::vector<TDeviceRun> AlwaysConsoles() {
  return {{DevConsole, 1}, {DevPtmx, 1}, {::makedev(VirtualConsoleMajor, 0), VirtualConsoles}};
}

std::vector<std::string> ParseConsoleList(std::string_view active) {
  std::vector<std::string> names;
  std::istringstream words{std::string(active)};
  for (std::string name; words >> name;) names.push_back(name);
  return names;
}

std::optional<dev_t> ParseDeviceNumber(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  unsigned major = 0, minor = 0;
  const char* end = text.data() + colon;
  // Each number must fill its side of the colon: "4:64" gives major 4 and minor 64, while "4:",
  // ":64" and "4:64x" give nullopt.
  auto a = std::from_chars(text.data(), end, major);
  auto b = std::from_chars(end + 1, text.data() + text.size(), minor);
  if (a.ec != std::errc() || a.ptr != end || colon == 0 || b.ec != std::errc() ||
      b.ptr != text.data() + text.size() || colon + 1 == text.size())
    return std::nullopt;
  return ::makedev(major, minor);
}

std::optional<dev_t> ControllingTerminal(std::string_view procStat) {
  // "PID (comm) state ppid pgrp session tty_nr ...": comm may hold blanks and parentheses.
  const std::size_t close = procStat.rfind(')');
  if (close == std::string_view::npos) return std::nullopt;
  std::istringstream fields{std::string(procStat.substr(close + 1))};
  std::string state;
  long ppid = 0, group = 0, session = 0, tty = 0;
  if (!(fields >> state >> ppid >> group >> session >> tty) || tty == 0) return std::nullopt;
  const auto nr = static_cast<unsigned long>(tty);
  // The major is in bits 8 to 19, the minor in bits 0 to 7 and 20 to 31: 1088 is 0x440, so major 4
  // and minor 64.
  return ::makedev((nr >> 8) & 0xfff, (nr & 0xff) | ((nr >> 12) & 0xfff00));
}

TTerminalsToAvoid SystemTerminalsToAvoid() {
  TTerminalsToAvoid avoid;
  for (const std::string& name : ParseConsoleList(Slurp("/sys/class/tty/console/active")))
    if (auto number = NamedTty(name)) avoid.Consoles.push_back(*number);
  if (auto own = ControllingTerminal(Slurp("/proc/self/stat"))) avoid.OwnTerminals.push_back(*own);
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat st {};
    if (::isatty(fd) && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode))
      avoid.OwnTerminals.push_back(st.st_rdev);
  }
  return avoid;
}

TOpenFailure RefusalFor(dev_t device, const TTerminalsToAvoid& avoid) {
  auto among = [device](const std::vector<dev_t>& list) {
    return std::find(list.begin(), list.end(), device) != list.end();
  };
  // Tested before the consoles, so a program started on tty1 gets OwnTerminal for it, although 4:1
  // is also in the virtual console run.
  if (device == DevTty || among(avoid.OwnTerminals)) return TOpenFailure::OwnTerminal;
  const auto& runs = avoid.ConsoleDevices;
  if (among(avoid.Consoles) ||
      std::any_of(runs.begin(), runs.end(), [device](const TDeviceRun& run) { return run.Holds(device); }))
    return TOpenFailure::SystemConsole;
  return TOpenFailure::None;
}

}  // namespace tavlin

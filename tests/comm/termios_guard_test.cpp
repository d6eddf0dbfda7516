// Which devices the termios driver refuses, and who holds a device it cannot have: the console and
// the terminal the program runs in, UUCP lock files in a lock folder of the test's own, flocks.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "comm/modem.h"
#include "comm/port.h"
#include "platform/posix/port_lock.h"
#include "platform/posix/terminal_guard.h"
#include "platform/posix/termios_comm.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

// A pseudo-terminal whose master end the test keeps.
struct TPty {
  TPty() {
    Master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Master >= 0 && ::grantpt(Master) == 0 && ::unlockpt(Master) == 0) SlavePath = ::ptsname(Master);
  }
  ~TPty() {
    if (Master >= 0) ::close(Master);
  }
  dev_t Device() const {
    struct stat st {};
    ::stat(SlavePath.c_str(), &st);
    return st.st_rdev;
  }
  // What the other end wrote so far (it never blocks).
  std::string Unread() const {
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(Master, buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    return got;
  }
  int Master = -1;
  std::string SlavePath;
};

// A lock folder of the test's own, removed at the end.
struct TLockDir {
  TLockDir() {
    char name[] = "/tmp/tavlin-locks-XXXXXX";
    Path = ::mkdtemp(name);
  }
  ~TLockDir() {
    std::error_code ec;
    fs::remove_all(Path, ec);
  }
  std::string File(const std::string& device) const { return Path + "/" + TUucpLock::LockName(device); }
  // The name cu gives the lock of a device in a folder below /dev: its base name.
  std::string CuFile(const std::string& device) const {
    return Path + "/LCK.." + device.substr(device.rfind('/') + 1);
  }
  std::string Path;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A process that lived and is gone: its PID names nobody (until reused, long after this test).
pid_t DeadPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TTermiosComm Driver(const std::string& device, const TLockDir& locks, TTerminalsToAvoid avoid = {}) {
  TPortMap map;
  map.Devices[0] = device;
  TTermiosOptions options;
  options.LockDir = locks.Path;
  options.Avoid = std::move(avoid);
  return TTermiosComm(map, options);
}

// --- the console and the program's own terminal ---

TEST(TerminalGuard, DeviceNumbersThatAreRefused) {
  TPty own, other;
  TTerminalsToAvoid avoid;
  avoid.Consoles = {::makedev(4, 64)};
  avoid.OwnTerminals = {own.Device()};
  TTerminalsToAvoid noSerialConsole;
  struct TCase {
    const char* Name;
    dev_t Device;
    const TTerminalsToAvoid& Avoid;
    TOpenFailure Expected;
  } cases[] = {
      {"/dev/tty", ::makedev(5, 0), avoid, TOpenFailure::OwnTerminal},
      {"/dev/console", ::makedev(5, 1), avoid, TOpenFailure::SystemConsole},
      {"/dev/ptmx", ::makedev(5, 2), avoid, TOpenFailure::SystemConsole},
      {"/dev/ttyprintk", ::makedev(5, 3), avoid, TOpenFailure::None},
      {"the own pty", own.Device(), avoid, TOpenFailure::OwnTerminal},
      {"another pty", other.Device(), avoid, TOpenFailure::None},
      {"ttyS0, the console", ::makedev(4, 64), avoid, TOpenFailure::SystemConsole},
      {"ttyS0 with no serial console", ::makedev(4, 64), noSerialConsole, TOpenFailure::None},
      {"ttyS1", ::makedev(4, 65), avoid, TOpenFailure::None},
      // The virtual consoles, whichever console the kernel writes to.
      {"tty0", ::makedev(4, 0), noSerialConsole, TOpenFailure::SystemConsole},
      {"tty3 with a serial console", ::makedev(4, 3), avoid, TOpenFailure::SystemConsole},
      {"tty63", ::makedev(4, 63), noSerialConsole, TOpenFailure::SystemConsole},
      {"ttyUSB0", ::makedev(188, 0), avoid, TOpenFailure::None},
      {"minor 3 of another major", ::makedev(188, 3), noSerialConsole, TOpenFailure::None},
  };
  for (const TCase& c : cases) EXPECT_EQ(RefusalFor(c.Device, c.Avoid), c.Expected) << c.Name;
}

TEST(TerminalGuard, WhatTheSystemFilesSay) {
  EXPECT_EQ(ParseConsoleList("tty0 ttyS0\n"), (std::vector<std::string>{"tty0", "ttyS0"}));
  EXPECT_EQ(ParseConsoleList(""), std::vector<std::string>{});
  EXPECT_EQ(ParseDeviceNumber("4:64\n"), ::makedev(4, 64));
  EXPECT_EQ(ParseDeviceNumber("136:1048575"), ::makedev(136, 1048575));
  for (std::string_view bad : {"", "4", ":64", "4:", "a:b", "4:64x"})
    EXPECT_FALSE(ParseDeviceNumber(bad)) << bad;
  // tty_nr is field 7; the command name may hold blanks and parentheses.
  EXPECT_EQ(ControllingTerminal("4242 (tav lin) (x)) S 1 4242 4242 34816 4242 4194560"), ::makedev(136, 0));
  EXPECT_EQ(ControllingTerminal("4242 (tavlin) S 1 4242 4242 34821 4242"), ::makedev(136, 5));
  // Minors above 255 are split: the low byte at the bottom, the rest from bit 20 up.
  EXPECT_EQ(ControllingTerminal("1 (a) S 1 1 1 " + std::to_string((136 << 8) | 0x34 | (0x12 << 20)) + " 1"),
            ::makedev(136, 0x1234));
  EXPECT_FALSE(ControllingTerminal("4242 (tavlin) S 1 4242 4242 0 -1"));
  EXPECT_FALSE(ControllingTerminal("garbage"));
}

// A child in a session of its own whose controlling terminal is a pty of the test: the driver it
// makes refuses /dev/tty and that pty by its path, writes nothing to it, and opens another pty.
TEST(TerminalGuard, TheControllingTerminalIsNeverAPort) {
  TPty own, other;
  TLockDir locks;
  int results[2];
  ASSERT_EQ(::pipe(results), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setsid();
    const int ctty = ::open(own.SlavePath.c_str(), O_RDWR);  // the first tty a session leader opens
    if (ctty < 0 || ::ioctl(ctty, TIOCSCTTY, 0) != 0) ::_exit(2);
    TPortMap map;
    map.Devices = {"/dev/tty", own.SlavePath, other.SlavePath, ""};
    TTermiosOptions options;
    options.LockDir = locks.Path;
    TTermiosComm comm(map, options);  // what this process finds: its controlling terminal
    TTermSettings settings;
    char report[3];
    for (int port = 0; port < 3; ++port) {
      settings.CommPort = static_cast<char>('1' + port);
      TPortLink link(comm, settings);
      link.Open();
      const int16_t id = link.PortId();
      SendModemInit(link, settings);
      const TPortCondition c = comm.PortCondition(CommDeviceName(settings));
      report[port] = id >= 0 ? 'o' : c.Error.Failure == TOpenFailure::OwnTerminal ? 'r' : '?';
    }
    (void)!::write(results[1], report, sizeof report);
    ::_exit(0);
  }
  ::close(results[1]);
  char report[4] = {};
  EXPECT_EQ(::read(results[0], report, 3), 3);
  ::close(results[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(std::string(report), "rro") << "/dev/tty, the own terminal by its path, another pty";
  EXPECT_EQ(own.Unread(), "") << "no modem string in the user's own terminal";
  EXPECT_EQ(other.Unread(), "ATZ\r");
}

// A device named as a console is refused before it is opened: a stand-in (a pty of the test) in
// place of the machine's console, so that a fault here cannot write to the real one. Nothing reaches
// it, its settings stay as they were, and no lock is taken for it.
TEST(TerminalGuard, AConsoleIsRefusedBeforeItIsOpened) {
  TLockDir locks;
  for (bool asRun : {false, true}) {
    SCOPED_TRACE(asRun ? "in a run of console devices" : "as the kernel's serial console");
    TPty standIn;
    const int own = ::open(standIn.SlavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(own, &before), 0);
    TTerminalsToAvoid avoid;
    if (asRun)
      avoid.ConsoleDevices = {{standIn.Device(), 1}};
    else
      avoid.Consoles = {standIn.Device()};
    TTermiosComm comm = Driver(standIn.SlavePath, locks, avoid);
    TTermSettings settings;
    TPortLink port(comm, settings);
    port.Open();
    SendModemInit(port, settings);
    EXPECT_EQ(port.PortId(), NoPort);
    const TPortCondition c = comm.PortCondition("Com1");
    EXPECT_EQ(c.State, TPortState::OpenFailed);
    EXPECT_EQ(c.Error.Failure, TOpenFailure::SystemConsole);
    EXPECT_EQ(standIn.Unread(), "") << "no modem string on the console";
    termios after{};
    ASSERT_EQ(::tcgetattr(own, &after), 0);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_FALSE(fs::exists(locks.File(standIn.SlavePath))) << "no lock taken";
    ::close(own);
  }
}

// This machine's console devices are among those refused: looked at by their numbers only, never
// opened.
TEST(TerminalGuard, ThisMachinesConsolesAreKnownWithoutOpeningThem) {
  const TTerminalsToAvoid avoid = SystemTerminalsToAvoid();
  std::vector<std::string> devices{"/dev/console", "/dev/ptmx", "/dev/tty0", "/dev/tty1"};
  for (const std::string& name : ParseConsoleList(Slurp("/sys/class/tty/console/active")))
    devices.push_back("/dev/" + name);
  for (const std::string& device : devices) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
    const TOpenFailure refused = RefusalFor(st.st_rdev, avoid);
    EXPECT_TRUE(refused == TOpenFailure::SystemConsole || refused == TOpenFailure::OwnTerminal) << device;
  }
}

// --- UUCP lock files ---

TEST(UucpLock, NamesAndContents) {
  TPty pty;
  const std::string pts = pty.SlavePath.substr(5);  // "pts/N"
  const fs::path link = fs::temp_directory_path() / ("tavlin-link-" + std::to_string(::getpid()));
  fs::create_symlink(pty.SlavePath, link);
  EXPECT_EQ(TUucpLock::LockName(pty.SlavePath), "LCK..pts_" + pts.substr(4));
  EXPECT_EQ(TUucpLock::LockName(link.string()), "LCK..pts_" + pts.substr(4)) << "the device a link points to";
  EXPECT_EQ(TUucpLock::LockName("/dev/null"), "LCK..null");
  EXPECT_EQ(TUucpLock::LockName("/dev/no-such-device"), "");
  EXPECT_EQ(TUucpLock::LockName("/tmp"), "") << "not below /dev: no lock";
  // In a folder below /dev the device has cu's name too, its base name.
  const std::vector<std::string> both{"LCK..pts_" + pts.substr(4), "LCK.." + pts.substr(4)};
  EXPECT_EQ(TUucpLock::LockNames(pty.SlavePath), both);
  EXPECT_EQ(TUucpLock::LockNames(link.string()), both);
  EXPECT_EQ(TUucpLock::LockNames("/dev/null"), std::vector<std::string>{"LCK..null"});
  EXPECT_EQ(TUucpLock::LockNames("/tmp"), std::vector<std::string>{});
  fs::remove(link);

  const std::string binary("\x39\x30\x00\x00", 4);  // 12345 as the four bytes of old programs
  const std::pair<std::string, pid_t> pids[] = {{"      1234\n", 1234},
                                                {"1234\n", 1234},
                                                {"1234", 1234},
                                                {binary, 12345},
                                                {"", 0},
                                                {"abc\n", 0},
                                                {"-5\n", 0},
                                                {std::string("\xff\xff\xff\x7f", 4), 0},
                                                {"0\n", 0},
                                                {"  99999999999\n", 0}};
  for (const auto& [text, pid] : pids) EXPECT_EQ(TUucpLock::ParseLockPid(text), pid) << text;
}

TEST(UucpLock, TheLocksHoldOurPidWhileOpenAndGoAtClose) {
  TPty pty;
  TLockDir locks;
  TTermiosComm comm = Driver(pty.SlavePath, locks);
  const int id = comm.OpenComm("Com1", 1024, 4096);
  ASSERT_GE(id, 0);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%10d\n", static_cast<int>(::getpid()));
  // minicom's and picocom's name, and cu's.
  const std::string lock = locks.File(pty.SlavePath), cuLock = locks.CuFile(pty.SlavePath);
  for (const std::string& file : {lock, cuLock}) {
    EXPECT_EQ(Slurp(file), expected) << file;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(locks.Path), fs::directory_iterator()), 2)
      << "no temporary left";
  comm.CloseComm(id);
  EXPECT_FALSE(fs::exists(lock));
  EXPECT_FALSE(fs::exists(cuLock));
}

// cu names the lock of /dev/pts/N "LCK..N" and takes no flock: its lock alone keeps the line cu
// holds from being opened, and a stale one is removed as any other.
TEST(UucpLock, CusLockByTheBaseNameIsHonoured) {
  TPty pty;
  TLockDir locks;
  const std::string cuLock = locks.CuFile(pty.SlavePath);
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getppid()));
  Write(cuLock, text);
  {
    TTermiosComm comm = Driver(pty.SlavePath, locks);
    TTermSettings settings;
    TPortLink port(comm, settings);
    port.Open();
    SendModemInit(port, settings);
    EXPECT_EQ(port.PortId(), NoPort);
    const TPortCondition c = comm.PortCondition("Com1");
    EXPECT_EQ(c.Error.Failure, TOpenFailure::InUse);
    EXPECT_EQ(c.Error.HolderPid, ::getppid());
    EXPECT_EQ(pty.Unread(), "") << "no ATZ into the line cu holds";
    EXPECT_EQ(Slurp(cuLock), text) << "cu's lock is left alone";
    EXPECT_FALSE(fs::exists(locks.File(pty.SlavePath))) << "nor a lock of ours left behind";
  }
  Write(cuLock, std::to_string(DeadPid()) + "\n");
  TTermiosComm comm = Driver(pty.SlavePath, locks);
  EXPECT_GE(comm.OpenComm("Com1", 1024, 4096), 0);
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getpid()));
  EXPECT_EQ(Slurp(cuLock), text) << "the stale one is replaced by ours";
}

TEST(UucpLock, ALivingHolderMeansInUseByItsPid) {
  TPty pty;
  TLockDir locks;
  const pid_t holder = ::getppid();  // alive as long as this test runs
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(holder));
  Write(locks.File(pty.SlavePath), text);
  TTermiosComm comm = Driver(pty.SlavePath, locks);
  EXPECT_LT(comm.OpenComm("Com1", 1024, 4096), 0);
  const TPortCondition c = comm.PortCondition("Com1");
  EXPECT_EQ(c.State, TPortState::OpenFailed);
  EXPECT_EQ(c.Error.Failure, TOpenFailure::InUse);
  EXPECT_EQ(c.Error.HolderPid, holder);
  EXPECT_EQ(Slurp(locks.File(pty.SlavePath)), text) << "another's lock is left alone";
  EXPECT_EQ(pty.Unread(), "");
}

TEST(UucpLock, StaleLocksAreRemovedAndTaken) {
  TPty pty;
  TLockDir locks;
  char own[16];
  std::snprintf(own, sizeof own, "%10d\n", static_cast<int>(::getpid()));
  // A process that is gone, and this very PID left over by an earlier process that had it.
  for (const std::string& stale : {std::to_string(DeadPid()) + "\n", std::string(own)}) {
    SCOPED_TRACE(stale);
    Write(locks.File(pty.SlavePath), stale);
    TTermiosComm comm = Driver(pty.SlavePath, locks);
    const int id = comm.OpenComm("Com1", 1024, 4096);
    ASSERT_GE(id, 0);
    EXPECT_EQ(Slurp(locks.File(pty.SlavePath)), own);
  }
}

// PIDs come round: an old lock naming a living process that plainly has no descriptor on the device
// is a leftover; one whose process holds the device is not.
TEST(UucpLock, AnOldLockIsHonouredOnlyWhileItsProcessHoldsTheDevice) {
  TPty pty;
  TLockDir locks;
  const std::string lock = locks.File(pty.SlavePath);
  auto age = [&lock] {
    const timespec old[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, lock.c_str(), old, 0), 0);
  };
  int release[2];
  ASSERT_EQ(::pipe(release), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open(pty.SlavePath.c_str(), O_RDWR | O_NOCTTY);
    char c;
    (void)!::read(release[0], &c, 1);
    ::_exit(fd >= 0 ? 0 : 1);
  }
  ::close(release[0]);
  // The child has the device open once its /proc lists it.
  for (int i = 0; i < 500; ++i) {
    bool open = false;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(holder) + "/fd"))
      open = open || fs::read_symlink(fd.path()) == pty.SlavePath;
    if (open) break;
    ::usleep(2000);
  }
  Write(lock, std::to_string(holder) + "\n");
  age();
  {
    TTermiosComm comm = Driver(pty.SlavePath, locks);
    EXPECT_LT(comm.OpenComm("Com1", 1024, 4096), 0);
    EXPECT_EQ(comm.PortCondition("Com1").Error.HolderPid, holder);
  }
  // The same lock naming a living process that does not hold the device: taken over.
  Write(lock, std::to_string(::getppid()) + "\n");
  age();
  TTermiosComm comm = Driver(pty.SlavePath, locks);
  EXPECT_GE(comm.OpenComm("Com1", 1024, 4096), 0);
  (void)!::write(release[1], "x", 1);
  ::close(release[1]);
  ::waitpid(holder, nullptr, 0);
}

TEST(UucpLock, ALockThatNamesNobodyIsHonoured) {
  TPty pty;
  TLockDir locks;
  Write(locks.File(pty.SlavePath), "garbage\n");
  TTermiosComm comm = Driver(pty.SlavePath, locks);
  EXPECT_LT(comm.OpenComm("Com1", 1024, 4096), 0);
  const TPortCondition c = comm.PortCondition("Com1");
  EXPECT_EQ(c.Error.Failure, TOpenFailure::InUse);
  EXPECT_EQ(c.Error.HolderPid, 0);
  EXPECT_EQ(c.Error.Detail, locks.File(pty.SlavePath)) << "the user is told which file to look at";
}

// Without a usable lock folder the port opens all the same, held by flock and TIOCEXCL.
TEST(UucpLock, WithoutALockFolderThePortStillOpens) {
  TPty pty;
  TLockDir locks;
  const std::string file = locks.Path + "/a-file";
  Write(file, "");
  for (const std::string& folder : {locks.Path + "/missing", file, std::string()}) {
    TLockDir unused;
    TPortMap map;
    map.Devices[0] = pty.SlavePath;
    TTermiosOptions options;
    options.LockDir = folder;
    options.Avoid = TTerminalsToAvoid{};
    TTermiosComm comm(map, options);
    const int id = comm.OpenComm("Com1", 1024, 4096);
    EXPECT_GE(id, 0) << folder;
    // Still exclusive.
    TTermiosComm second = Driver(pty.SlavePath, unused);
    EXPECT_LT(second.OpenComm("Com1", 1024, 4096), 0) << folder;
    comm.CloseComm(id);
  }
}

// A folder this program may not write to still holds other programs' locks, and they count.
TEST(UucpLock, ALiveLockCountsWhereNoLockCanBeWritten) {
  TPty pty;
  TLockDir locks;
  char text[16];
  std::snprintf(text, sizeof text, "%10d\n", static_cast<int>(::getppid()));
  Write(locks.File(pty.SlavePath), text);
  // Root writes anywhere but into an immutable folder; others are stopped by the mode bits.
  const bool root = ::geteuid() == 0;
  auto writable = [&](bool yes) {
    if (root)
      return std::system(
                 ("chattr " + std::string(yes ? "-i " : "+i ") + locks.Path + " 2>/dev/null").c_str()) == 0;
    return ::chmod(locks.Path.c_str(), yes ? 0755 : 0555) == 0;
  };
  if (!writable(false)) GTEST_SKIP() << "no immutable folders on this file system";
  TTermiosComm comm = Driver(pty.SlavePath, locks);
  EXPECT_LT(comm.OpenComm("Com1", 1024, 4096), 0);
  EXPECT_EQ(comm.PortCondition("Com1").Error.HolderPid, ::getppid());
  // Without that lock, the same folder gives no lock but the port.
  ASSERT_TRUE(writable(true));
  fs::remove(locks.File(pty.SlavePath));
  ASSERT_TRUE(writable(false));
  EXPECT_GE(comm.OpenComm("Com1", 1024, 4096), 0);
  EXPECT_FALSE(fs::exists(locks.File(pty.SlavePath)));
  EXPECT_TRUE(writable(true));
}

TEST(UucpLock, TwoDriversInOneProgramAndTheFlockHolder) {
  TPty pty;
  TLockDir locks;
  TTermiosComm first = Driver(pty.SlavePath, locks);
  ASSERT_GE(first.OpenComm("Com1", 1024, 4096), 0);
  TTermiosComm second = Driver(pty.SlavePath, locks);
  EXPECT_LT(second.OpenComm("Com1", 1024, 4096), 0);
  EXPECT_EQ(second.PortCondition("Com1").Error.HolderPid, ::getpid()) << "the lock is held, not stale";
  // A program that takes only a flock: /proc/locks tells who.
  TLockDir elsewhere;
  TTermiosComm third = Driver(pty.SlavePath, elsewhere);
  EXPECT_LT(third.OpenComm("Com1", 1024, 4096), 0);
  EXPECT_EQ(third.PortCondition("Com1").Error.Failure, TOpenFailure::InUse);
  EXPECT_EQ(third.PortCondition("Com1").Error.HolderPid, ::getpid());
}

TEST(FlockHolder, FromProcLocks) {
  const std::string locks =
      "1: FLOCK  ADVISORY  WRITE 4242 00:05:87 0 EOF\n"
      "1: -> FLOCK  ADVISORY  WRITE 5353 00:05:87 0 EOF\n"
      "2: POSIX  ADVISORY  WRITE 6464 00:19:87 0 EOF\n"
      "3: FLOCK  ADVISORY  WRITE 7575 fd:01:1234567 0 EOF\n";
  EXPECT_EQ(FlockHolder(locks, ::makedev(0, 5), 87), 4242);
  EXPECT_EQ(FlockHolder(locks, ::makedev(0xfd, 1), 1234567), 7575);
  EXPECT_EQ(FlockHolder(locks, ::makedev(0, 0x19), 87), 0) << "a POSIX lock is not a flock";
  EXPECT_EQ(FlockHolder(locks, ::makedev(0, 5), 88), 0);
  EXPECT_EQ(FlockHolder("", ::makedev(0, 5), 87), 0);
}

// --- why an open failed, and what a port's condition says ---

TEST(TermiosOpen, EachFailureSaysWhy) {
  TLockDir locks;
  const std::string file = locks.Path + "/plain";
  Write(file, "");
  struct TCase {
    std::string Device;
    TOpenFailure Expected;
  } cases[] = {
      {"", TOpenFailure::NoDevice},
      {"/dev/no-such-tavlin-device", TOpenFailure::NoSuchDevice},
      {locks.Path + "/missing/ttyUSB0", TOpenFailure::NoSuchDevice},
      {file, TOpenFailure::NotATerminal},
      {locks.Path, TOpenFailure::NotATerminal},
      {"/dev/null", TOpenFailure::NotATerminal},
  };
  for (const TCase& c : cases) {
    TTermiosComm comm = Driver(c.Device, locks);
    EXPECT_LT(comm.OpenComm("Com1", 1024, 4096), 0) << c.Device;
    const TPortCondition condition = comm.PortCondition("Com1");
    EXPECT_EQ(condition.State, TPortState::OpenFailed) << c.Device;
    EXPECT_EQ(condition.Error.Failure, c.Expected) << c.Device;
    EXPECT_EQ(condition.Device, c.Device);
  }
}

TEST(TermiosOpen, AConditionFollowsThePortThroughItsLife) {
  TPty pty;
  TLockDir locks;
  TTermiosComm comm = Driver(pty.SlavePath, locks);
  EXPECT_EQ(comm.PortCondition("Com1").State, TPortState::NotOpen);
  EXPECT_EQ(comm.PortCondition("Com1").OpenAttempts, 0u);
  EXPECT_EQ(comm.PortCondition("Com5").Device, "");
  TTermSettings settings;
  int16_t id = NoPort;
  OpenCommPort(comm, settings, id);
  ASSERT_GE(id, 0);
  TPortCondition c = comm.PortCondition("Com1");
  EXPECT_EQ(c.State, TPortState::Open);
  EXPECT_EQ(c.OpenAttempts, 1u);
  ASSERT_TRUE(c.Line);
  EXPECT_EQ(c.Line->BaudRate, 2400u);
  EXPECT_EQ(c.LostBytes, 0u) << "a pseudo-terminal counts no overruns";
  CloseCommPort(comm, id);
  EXPECT_EQ(comm.PortCondition("Com1").State, TPortState::NotOpen);

  OpenCommPort(comm, settings, id);
  ASSERT_GE(id, 0);
  const std::string lock = locks.File(pty.SlavePath);
  ASSERT_TRUE(fs::exists(lock));
  ::close(pty.Master);  // the device goes away
  pty.Master = -1;
  COMSTAT status;
  comm.GetCommError(id, &status);
  EXPECT_EQ(comm.PortCondition("Com1").State, TPortState::Gone);
  EXPECT_FALSE(fs::exists(lock)) << "a gone device is not held";
  CloseCommPort(comm, id);
  EXPECT_EQ(comm.PortCondition("Com1").State, TPortState::Gone) << "still gone after the window let it go";
  EXPECT_EQ(comm.PortCondition("Com1").OpenAttempts, 2u);
  OpenCommPort(comm, settings, id);
  EXPECT_EQ(id, NoPort);
  c = comm.PortCondition("Com1");
  EXPECT_EQ(c.State, TPortState::OpenFailed) << "a new attempt says why it failed";
  EXPECT_EQ(c.OpenAttempts, 3u);
}

}  // namespace
}  // namespace tavlin

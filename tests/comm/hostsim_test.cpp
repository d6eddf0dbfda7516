// tavlin-hostsim as the terminal meets it: started as a program, talked to over its pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "comm/modem.h"
#include "comm/port_link.h"
#include "platform/posix/termios_comm.h"

namespace tavlin {
namespace {

using namespace std::chrono_literals;

std::string HostSimPath() {
  const char* bin = std::getenv("TAVLIN_BIN");
  return std::string(bin ? bin : "build/bin") + "/tavlin-hostsim";
}

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("tavlin-hostsim-" + std::to_string(::getpid()) + "-" + name))
      .string();
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One running tavlin-hostsim and the terminal end of its pseudo-terminal.
class THostSim {
 public:
  explicit THostSim(std::vector<std::string> args) {
    int out[2];
    if (::pipe(out) != 0) return;
    Pid = ::fork();
    if (Pid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      std::vector<char*> argv;
      std::string path = HostSimPath();
      argv.push_back(path.data());
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(path.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    Stdout = out[0];
    // The first line names the device.
    char c;
    while (::read(Stdout, &c, 1) == 1 && c != '\n') Device += c;
  }

  ~THostSim() {
    if (Fd >= 0) ::close(Fd);
    if (Pid > 0 && !Exited) {
      ::kill(Pid, SIGTERM);
      int status;
      ::waitpid(Pid, &status, 0);
    }
    if (Stdout >= 0) ::close(Stdout);
  }

  // Opens the device as a plain raw terminal (the driver tests use the real driver).
  bool Open() {
    Fd = ::open(Device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (Fd < 0) return false;
    termios t{};
    ::tcgetattr(Fd, &t);
    ::cfmakeraw(&t);
    return ::tcsetattr(Fd, TCSANOW, &t) == 0;
  }

  void Send(const std::string& bytes) {
    ASSERT_EQ(::write(Fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads until `want` has arrived (then returns all read so far) or the time is up.
  std::string Expect(const std::string& want, std::chrono::milliseconds limit = 5000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (Seen.find(want) == std::string::npos && std::chrono::steady_clock::now() < end) ReadFor(20ms);
    std::string got = Seen;
    if (Seen.find(want) != std::string::npos)
      Seen.erase(0, Seen.find(want) + want.size());
    else
      ADD_FAILURE() << "no \"" << want << "\" in: " << got.substr(0, 400);
    return got;
  }

  // Everything that arrives within the time given.
  std::string Collect(std::chrono::milliseconds span) {
    auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) ReadFor(10ms);
    std::string got;
    got.swap(Seen);
    return got;
  }

  // Everything up to a pause of `quiet` in the output (the host has said all it had to say).
  std::string Settle(std::chrono::milliseconds quiet = 200ms) {
    std::string got;
    for (int i = 0; i < 100; ++i) {
      std::string more = Collect(quiet);
      if (more.empty() && !got.empty()) break;
      got += more;
    }
    return got;
  }

  int Terminate() {
    ::kill(Pid, SIGTERM);
    int status = 0;
    ::waitpid(Pid, &status, 0);
    Exited = true;
    return status;
  }

  pid_t Pid = -1;
  int Stdout = -1;
  int Fd = -1;
  bool Exited = false;
  std::string Device;

 private:
  void ReadFor(std::chrono::milliseconds span) {
    pollfd p{Fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(span.count())) <= 0) return;
    char buf[65536];
    ssize_t n = ::read(Fd, buf, sizeof buf);
    if (n > 0) Seen.append(buf, static_cast<std::size_t>(n));
  }
  std::string Seen;
};

TEST(HostSim, PrintsADeviceThatIsATerminal) {
  THostSim sim({});
  ASSERT_EQ(sim.Device.rfind("/dev/", 0), 0u) << sim.Device;
  ASSERT_TRUE(sim.Open());
  EXPECT_TRUE(::isatty(sim.Fd));
}

TEST(HostSim, AnswersCommandsAsAModemDoes) {
  THostSim sim({});
  ASSERT_TRUE(sim.Open());
  struct TCase {
    std::string Command, Reply;
  } cases[] = {{"AT", "OK"},
               {"ATZ", "OK"},
               {"at&f", "OK"},
               {"ATE1", "OK"},
               {"ATY", "ERROR"},
               {"ATDT", "ERROR"},
               {"ATH", "OK"},
               {"AT&F&C1&D2 S0=0 E1 V1 Q0 X4 M0 L0", "OK"},
               {"ATS0?", "000\r\n\r\nOK"}};
  for (const TCase& c : cases) {
    sim.Send(c.Command + "\r");
    sim.Expect(c.Command + "\r\r\n" + c.Reply + "\r\n");
  }
  // A line without AT is echoed and not answered, as a modem ignores it.
  sim.Send("hello\rAT\r");
  sim.Expect("hello\rAT\r\r\nOK\r\n");
  // Echo off, then on again.
  sim.Send("ATE0\r");
  sim.Expect("ATE0\r\r\nOK\r\n");
  sim.Send("AT\r");
  EXPECT_EQ(sim.Expect("\r\nOK\r\n"), "\r\nOK\r\n");
  sim.Send("ATZ\r");
  sim.Expect("\r\nOK\r\n");
  sim.Send("AT\r");
  sim.Expect("AT\r\r\nOK\r\n");
}

TEST(HostSim, DialConnectsToTheHost) {
  THostSim sim({"--dial-delay-ms", "50"});
  ASSERT_TRUE(sim.Open());
  sim.Send("ATDT5550123\r\n");
  sim.Expect("ATDT5550123\r\r\nCONNECT 2400\r\n");
  std::string greeting = sim.Settle();
  EXPECT_NE(greeting.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(greeting.find("\x1b[2;20H\x1b[7m"), std::string::npos);
  EXPECT_NE(greeting.find("~{"), std::string::npos);
  EXPECT_NE(greeting.find("~}"), std::string::npos);
  for (char c : greeting) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "HZ is 7-bit";

  // Typed text is echoed; a menu choice answers with HZ text.
  sim.Send("2\r");
  std::string answer = sim.Settle();
  EXPECT_EQ(answer.rfind("2\r\n~{", 0), 0u) << answer.substr(0, 40);
  EXPECT_GT(answer.size(), 200u);

  // A line ATH is the host's, like any other text; the modem answers nothing.
  sim.Send("ATH\r");
  EXPECT_EQ(sim.Settle().find("NO CARRIER"), std::string::npos);
}

TEST(HostSim, PlusesHoldTheCallAtoResumesItAthEndsIt) {
  THostSim sim({"--dial-delay-ms", "10", "--guard-ms", "100"});
  ASSERT_TRUE(sim.Open());
  sim.Send("ATDT1\r");
  sim.Settle();
  // Without silence before them, pluses are data.
  sim.Send("a+++");
  std::string got = sim.Collect(400ms);
  EXPECT_EQ(got.find("OK"), std::string::npos);
  sim.Send("\r");
  sim.Settle();
  sim.Send("+++");
  EXPECT_EQ(sim.Expect("\r\nOK\r\n", 3000ms), "\r\nOK\r\n") << "the host never sees the pluses";
  sim.Send("ATO\r");
  sim.Expect("ATO\r\r\nCONNECT 2400\r\n");
  // Neither the pluses nor ATO went to the host: its line holds only what follows.
  sim.Send("m\r");
  EXPECT_NE(sim.Settle().find("\x1b[2J"), std::string::npos) << "the host's menu again";
  sim.Send("+++");
  sim.Expect("\r\nOK\r\n", 3000ms);
  sim.Send("ATH\r");
  sim.Expect("ATH\r\r\nOK\r\n");
  sim.Send("ATDP 555 0199\r");
  sim.Expect("CONNECT 2400\r\n");
}

TEST(HostSim, ByeSaysGoodbyeAndHangsUp) {
  THostSim sim({"--dial-delay-ms", "10"});
  ASSERT_TRUE(sim.Open());
  sim.Send("ATDT1\r");
  sim.Settle();
  sim.Send("BYE\r");
  std::string got = sim.Expect("NO CARRIER\r\n");
  EXPECT_NE(got.find("~{"), std::string::npos) << "a goodbye in HZ first";
}

TEST(HostSim, NoModemRecordsAndSendsFileAndFlood) {
  const std::string record = TempPath("record");
  const std::string file = TempPath("file");
  std::string fileBytes;
  for (int i = 0; i < 3000; ++i) fileBytes += "line " + std::to_string(i) + "\r\n";
  { std::ofstream(file, std::ios::binary) << fileBytes; }
  THostSim sim({"--no-modem", "--record", record, "--send-file", file, "--flood", "100000", "--seed", "7"});
  ASSERT_TRUE(sim.Open());
  std::string got = sim.Expect("line 2999\r\n");
  EXPECT_NE(got.find("\x1b[2J"), std::string::npos) << "greeting first, without CONNECT";
  EXPECT_EQ(got.find("CONNECT"), std::string::npos);
  got += sim.Expect("\x1b[7m");  // the prompt after the flood
  EXPECT_GE(got.size(), fileBytes.size() + 100000);
  EXPECT_NE(got.find(fileBytes), std::string::npos);

  sim.Send("flood 5000\r");
  std::string flood = sim.Expect("\x1b[7m");
  EXPECT_GE(flood.size(), 5000u);
  sim.Send("file\r");
  EXPECT_NE(sim.Expect("line 2999\r\n").find(fileBytes), std::string::npos);

  const std::string typed = "ATDT is data here\r\xb0\xa1~{0!~}\r";
  sim.Send(typed);
  sim.Collect(300ms);
  EXPECT_EQ(Slurp(record), "flood 5000\rfile\r" + typed);
  std::filesystem::remove(record);
  std::filesystem::remove(file);
}

TEST(HostSim, SpeedPacesWhatItSends) {
  THostSim sim({"--no-modem", "--speed", "2000", "--flood", "3000"});
  ASSERT_TRUE(sim.Open());
  // At 2000 bytes a second, a tenth of a second brings a few hundred bytes, never the whole screen.
  std::string early = sim.Collect(100ms);
  EXPECT_LT(early.size(), 1000u);
  std::size_t total = early.size();
  for (int i = 0; i < 100 && total < 3400; ++i) total += sim.Collect(100ms).size();
  EXPECT_GE(total, 3400u) << "the greeting and the flood arrive in the end";
}

// A slow line is slow both ways: what the terminal sends is taken at the same pace.
TEST(HostSim, SpeedPacesWhatItReads) {
  char folder[] = "/tmp/tavlin-hostsim-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string record = std::string(folder) + "/record";
  THostSim sim({"--no-modem", "--speed", "2000", "--record", record});
  ASSERT_TRUE(sim.Open());
  sim.Send(std::string(3000, 'x'));
  auto recorded = [&record] {
    std::error_code ec;
    const auto size = std::filesystem::file_size(record, ec);
    return ec ? 0u : static_cast<std::size_t>(size);
  };
  std::this_thread::sleep_for(300ms);
  // At 2000 bytes a second, three tenths of a second take in well under the 3000 bytes sent.
  EXPECT_LT(recorded(), 2000u);
  for (int i = 0; i < 100 && recorded() < 3000; ++i) std::this_thread::sleep_for(50ms);
  EXPECT_EQ(recorded(), 3000u) << "everything is read in the end";
  std::filesystem::remove_all(folder);
}

TEST(HostSim, TerminalDialsThroughTheDriver) {
  THostSim sim({"--dial-delay-ms", "10"});
  TPortMap map;
  map.Devices[1] = sim.Device;
  TTermiosComm comm(map);
  TTermSettings settings;
  settings.CommPort = '2';
  settings.PhoneNumber = "5550123";
  TPortLink port(comm, settings);
  port.Open();
  ASSERT_TRUE(port.IsOpen());
  SendModemInit(port, settings);
  SendDial(port, settings);
  std::string received;
  for (int i = 0; i < 500 && received.find("\x1b[2J") == std::string::npos; ++i) {
    port.Waiting();
    Byte b;
    while (port.Read(&b, 1) == 1) received += static_cast<char>(b);
    ::usleep(10000);
  }
  EXPECT_NE(received.find("ATZ\r\r\nOK\r\n"), std::string::npos) << received.substr(0, 100);
  EXPECT_NE(received.find("ATDT5550123\r\r\nCONNECT 2400\r\n"), std::string::npos);
  port.Close();
  // The pseudo-terminal stays usable for the next run.
  port.Open();
  EXPECT_GE(port.PortId(), 0);
}

TEST(HostSim, ExitsCleanlyOnSigterm) {
  THostSim sim({});
  ASSERT_FALSE(sim.Device.empty());
  int status = sim.Terminate();
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(HostSim, HelpAndBadOptions) {
  auto run = [](const std::string& args, std::string& out) {
    std::string cmd = HostSimPath() + " " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    return WEXITSTATUS(::pclose(p));
  };
  std::string help;
  EXPECT_EQ(run("--help", help), 0);
  for (const char* option : {"--no-modem", "--speed", "--record", "--send-file", "--flood"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  for (const char* bad : {"--speed", "--speed 0", "--speed fast", "--flood -1", "--send-file /no/such/file",
                          "--record /no/such/dir/x", "--bogus"}) {
    std::string out;
    EXPECT_EQ(run(bad, out), 2) << bad;
    EXPECT_EQ(out.rfind("tavlin-hostsim: ", 0), 0u) << bad;
  }
}

}  // namespace
}  // namespace tavlin

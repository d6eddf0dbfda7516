// A telnet line against a real telnet server (inetutils' telnetd, run per connection as inetd
// would, with a shell in place of login): the host learns our terminal type and window size, 8-bit
// bytes pass both ways, and the end of the shell ends the line.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/posix/stream_comm.h"
#include "tests/support/inetd.h"

namespace tavlin {
namespace {

using namespace std::chrono;

constexpr const char* Telnetd = "/usr/sbin/telnetd";

class TLine {
 public:
  TLine(uint16_t port, TStreamOptions options) : Comm(MapFor(port), std::move(options)) {
    Id = Comm.OpenComm("Com1", 1024, 4096);
  }
  // Pumps as the event loop does and gathers what the host shows until it holds want.
  std::string ReadUntil(const std::string& want) {
    const auto end = steady_clock::now() + seconds(10);
    while (Seen.find(want) == std::string::npos && steady_clock::now() < end && !Comm.DeviceGone(Id)) Pump();
    Pump();
    return Seen;
  }
  void Type(const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
      sent += static_cast<std::size_t>(Comm.WriteComm(Id, reinterpret_cast<const Byte*>(text.data() + sent),
                                                      static_cast<int>(text.size() - sent)));
      Pump();
    }
  }
  TStreamComm Comm;
  int Id = -1;
  std::string Seen;

 private:
  static TPortMap MapFor(uint16_t port) {
    TPortMap map;
    map.Devices[0] = "telnet://127.0.0.1:" + std::to_string(port);
    return map;
  }
  void Pump() {
    const int fd = Comm.Descriptor(Id);
    if (fd >= 0) {
      pollfd p{
          fd, static_cast<short>((Comm.WantsRead(Id) ? POLLIN : 0) | (Comm.WantsWrite(Id) ? POLLOUT : 0)), 0};
      ::poll(&p, 1, 20);
      if (p.revents & (POLLIN | POLLHUP | POLLERR)) Comm.PumpReceive(Id);
      if (p.revents & POLLOUT) Comm.PumpTransmit(Id);
    }
    Byte buffer[4096];
    while (int n = Comm.ReadComm(Id, buffer, sizeof buffer)) Seen.append(reinterpret_cast<char*>(buffer), n);
  }
};

TEST(TelnetServer, TheHostLearnsTypeAndSizeAndEightBitBytesPass) {
  ASSERT_EQ(::access(Telnetd, X_OK), 0) << Telnetd << " missing: scripts/setup installs inetutils-telnetd";
  testing::TInetd inetd({Telnetd, "-h", "-E", "/bin/sh"});
  ASSERT_NE(inetd.Port(), 0);
  TStreamOptions options;
  options.TerminalType = "XTERM-256COLOR";
  options.Columns = 80;
  options.Rows = 24;
  TLine line(inetd.Port(), options);
  ASSERT_EQ(line.Id, 0);
  line.Type("echo T=$TERM; stty size\r");
  EXPECT_NE(line.ReadUntil("24 80").find("24 80"), std::string::npos) << line.Seen;
  EXPECT_NE(line.Seen.find("T=xterm-256color"), std::string::npos) << line.Seen;
  line.Comm.Resize(100, 30);
  line.Type("stty size\r");
  EXPECT_NE(line.ReadUntil("30 100").find("30 100"), std::string::npos) << line.Seen;
  // GBK's 中文 and a byte 255 through the shell and back: BINARY both ways, IAC doubled.
  line.Type("printf '\\326\\320\\316\\304\\377|\\n'\r");
  EXPECT_NE(line.ReadUntil("\xff|").find("\xd6\xd0\xce\xc4\xff|"), std::string::npos) << line.Seen;
  line.Type("exit\r");
  line.ReadUntil("never");
  EXPECT_TRUE(line.Comm.DeviceGone(line.Id));
  EXPECT_EQ(line.Comm.LineState("Com1"), "closed by the host");
}

}  // namespace
}  // namespace tavlin

// A modem:// port: a Hayes modem that answers AT commands itself and dials hosts over the internet,
// against hosts this test plays on the loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/lines/telnet_protocol.h"
#include "platform/posix/stream_comm.h"
#include "platform/posix/unique_fd.h"
#include "tests/support/loopback_host.h"

namespace tavlin {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

class ModemLine : public ::testing::Test {
 protected:
  void Open(TStreamOptions options = {}) {
    TPortMap map;
    map.Devices[0] = "modem://";
    // A short guard time lets a test escape with +++ after a pause of only 150 ms.
    options.ModemGuard = 100ms;
    Comm = std::make_unique<TStreamComm>(map, std::move(options));
    ASSERT_EQ(Comm->OpenComm("Com1", 1024, 4096), 0);
  }
  void Type(const std::string& text) {
    ASSERT_EQ(Comm->WriteComm(0, reinterpret_cast<const Byte*>(text.data()), static_cast<int>(text.size())),
              static_cast<int>(text.size()));
  }
  // What the terminal shows, gathered as the event loop would pump, until it holds want.
  std::string Shown(const std::string& want) {
    // After five seconds the loop gives up and returns what it has, so the caller's check fails
    // and can print it instead of hanging.
    const auto end = steady_clock::now() + 5s;
    while (Seen.find(want) == std::string::npos && steady_clock::now() < end) {
      pollfd p{Comm->Descriptor(0), POLLIN, 0};
      if (::poll(&p, 1, 20) == 1) Comm->PumpReceive(0);
      Byte buffer[4096];
      // This runs whether or not the poll found anything, so replies the modem makes itself are
      // picked up without any data from a host.
      while (int n = Comm->ReadComm(0, buffer, sizeof buffer))
        Seen.append(reinterpret_cast<char*>(buffer), n);
    }
    return Seen;
  }

  std::unique_ptr<TStreamComm> Comm;
  std::string Seen;
};

TEST_F(ModemLine, CommandsAreTheModemsOwn) {
  Open();
  Type("AT\r");
  // The first AT and carriage return are the modem's echo of what was typed; the reply follows,
  // between line ends of its own.
  EXPECT_EQ(Shown("OK\r\n"), "AT\r\r\nOK\r\n");
  Type("ATI1\r");
  EXPECT_NE(Shown("Hayes compatible\r\n\r\nOK\r\n").find("\r\nTavlin internet modem"), std::string::npos)
      << Seen;
  EXPECT_EQ(Comm->LineState("Com1"), "on hook");
  EXPECT_FALSE(Comm->DeviceGone(0));
}

TEST_F(ModemLine, DialAHostTalkAndTheHostHangsUp) {
  testing::TLoopbackHost host;
  Open();
  Type("ATDT127.0.0.1:" + std::to_string(host.Port()) + "\r");
  ASSERT_TRUE(host.Accept());
  EXPECT_NE(Shown("CONNECT").find("\r\nCONNECT 2400\r\n"), std::string::npos) << Seen;
  EXPECT_EQ(Comm->LineState("Com1"), "connected to 127.0.0.1:" + std::to_string(host.Port()));
  // The telnet offers, then what is typed, telnet-encoded.
  Type("hello\r");
  EXPECT_NE(host.ReadUntil("hello").find("hello\r"), std::string::npos);
  const std::string page = "\x1b[2J~{VP~}";
  ASSERT_TRUE(host.Send(page));
  EXPECT_NE(Shown(page).find(page), std::string::npos);
  host.Close();
  EXPECT_NE(Shown("NO CARRIER").find("\r\nNO CARRIER\r\n"), std::string::npos);
  EXPECT_EQ(Comm->LineState("Com1"), "on hook");
  Type("AT\r");
  // Earlier output holds only the echo of ATDT, so this text can match only the new command and
  // its reply.
  EXPECT_NE(Shown("AT\r\r\nOK").find("AT\r\r\nOK"), std::string::npos) << "command mode again";
}

TEST_F(ModemLine, BusyNoAnswerAndNoCarrier) {
  uint16_t closed;
  {
    testing::TLoopbackHost gone;
    // The port is free again once gone is destroyed, so a call to it is refused at once, which the
    // modem reports as BUSY.
    closed = gone.Port();
  }
  testing::TLoopbackHost full(0);
  std::vector<TUniqueFd> fillers;
  // Nobody accepts these connections, so they fill the listener's queue and the modem's own
  // attempt gets no answer.
  for (int i = 0; i < 3; ++i) {
    // Non-blocking, or a connect that finds the queue full would stall the test itself.
    fillers.emplace_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(full.Port());
    ::connect(fillers.back().Get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  // Gives the fillers time to take their places before the modem dials.
  std::this_thread::sleep_for(50ms);
  TStreamOptions options;
  // The dial has to time out well within the five seconds that Shown waits.
  options.ConnectTimeout = 300ms;
  Open(options);
  Type("ATDT127.0.0.1:" + std::to_string(closed) + "\r");
  EXPECT_NE(Shown("BUSY").find("\r\nBUSY\r\n"), std::string::npos) << Seen;
  Type("ATDT127.0.0.1:" + std::to_string(full.Port()) + "\r");
  EXPECT_NE(Shown("NO ANSWER").find("\r\nNO ANSWER\r\n"), std::string::npos) << Seen;
  // Names under .invalid never resolve, so this call fails before there is an address to connect
  // to.
  Type("ATDTnosuchhost.invalid\r");
  EXPECT_NE(Shown("NO CARRIER").find("\r\nNO CARRIER\r\n"), std::string::npos) << Seen;
  Type("ATDT\r");
  EXPECT_NE(Shown("ERROR").find("\r\nERROR\r\n"), std::string::npos) << "a dial needs a number";
}

TEST_F(ModemLine, ADirectoryEntryPlusesAndHangUps) {
  testing::TLoopbackHost host;
  TStreamOptions options;
  // The comparison is exact, yet both "Shuimu BBS" and "shuimubbs" are dialled below: the modem
  // drops spaces and turns letters to upper case before it asks.
  options.LookUpEntry = [&](std::string_view name) -> std::optional<std::string> {
    if (name == "SHUIMUBBS") return "telnet://127.0.0.1:" + std::to_string(host.Port());
    return std::nullopt;
  };
  Open(options);
  Type("ATDT Shuimu BBS\r");
  ASSERT_TRUE(host.Accept());
  EXPECT_NE(Shown("CONNECT").find("CONNECT 2400"), std::string::npos) << Seen;
  // +++ between guard times holds the call; ATH hangs it up.
  std::this_thread::sleep_for(150ms);
  Type("+++");
  EXPECT_NE(Shown("\r\nOK\r\n").find("\r\nOK\r\n"), std::string::npos) << Seen;
  Type("ATH\r");
  EXPECT_NE(Shown("ATH\r\r\nOK").find("ATH\r\r\nOK"), std::string::npos) << Seen;
  // The host is never sent this word, so the call returns everything that did arrive, for the two
  // checks that follow.
  const std::string received = host.ReadUntil("never");
  EXPECT_EQ(received.find('+'), std::string::npos) << "neither the escape nor ATH reaches the host";
  EXPECT_EQ(received.find("ATH"), std::string::npos);

  // Dropping DTR (Hang Up) ends a call too.
  Seen.clear();
  Type("ATDTshuimubbs\r");
  ASSERT_TRUE(host.Accept());
  // Without the clearing above, the CONNECT of the first call would satisfy this wait.
  EXPECT_NE(Shown("CONNECT").find("CONNECT 2400"), std::string::npos) << Seen;
  EXPECT_EQ(Comm->EscapeCommFunction(0, CLRDTR), 0);
  EXPECT_NE(Shown("NO CARRIER").find("NO CARRIER"), std::string::npos);
  EXPECT_TRUE(host.SawTheEnd());
}

}  // namespace
}  // namespace tavlin

// How much a telnet:// line costs over a plain TCP read: a host on the loopback sends 10 MiB of
// 8-bit text (IAC doubled, as telnet carries it), read once by a bare recv loop and once through the
// stream driver's telnet line as the window's poll reads it. Five runs each, interleaved; the medians
// and their ratio. The budget: the telnet line within 2 times the plain read.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/stream_comm.h"
#include "platform/posix/unique_fd.h"

namespace {

using namespace tavlin;
using Clock = std::chrono::steady_clock;

constexpr std::size_t Payload = std::size_t{10} << 20;

// 8-bit text as a GBK host sends it, every 251st byte a 255 (doubled on the wire).
std::string Text() {
  std::mt19937 random(7);
  std::string text(Payload, '\0');
  for (std::size_t i = 0; i < Payload; ++i)
    text[i] =
        static_cast<char>(i % 251 == 250 ? 0xFF : (i % 3 ? 0x81 + random() % 0x7E : 'a' + random() % 26));
  return text;
}

std::string OnTheWire(const std::string& text) {
  std::string wire;
  wire.reserve(text.size() + text.size() / 200);
  for (char c : text) {
    wire += c;
    if (static_cast<unsigned char>(c) == 0xFF) wire += c;
  }
  return wire;
}

// A host that sends the bytes to whoever connects, once, and reads (and drops) what comes back.
struct THost {
  TUniqueFd Listener;
  uint16_t Port = 0;
  std::thread Thread;
  explicit THost(const std::string& bytes) {
    Listener.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    ::bind(Listener.Get(), reinterpret_cast<sockaddr*>(&a), size);
    ::listen(Listener.Get(), 1);
    ::getsockname(Listener.Get(), reinterpret_cast<sockaddr*>(&a), &size);
    Port = ntohs(a.sin_port);
    Thread = std::thread([this, &bytes] {
      TUniqueFd peer(::accept(Listener.Get(), nullptr, nullptr));
      // As a real telnet server does: BINARY both ways, so 8-bit text passes as it is.
      if (bytes.size() != Payload) {
        const char binary[] = {'\xff', '\xfb', '\x00', '\xff', '\xfd', '\x00'};
        ::send(peer.Get(), binary, sizeof binary, MSG_NOSIGNAL);
      }
      std::size_t sent = 0;
      char sink[4096];
      while (sent < bytes.size()) {
        const ssize_t n = ::send(peer.Get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
        while (::recv(peer.Get(), sink, sizeof sink, MSG_DONTWAIT) > 0) {
        }
      }
      // Stay until the reader has it all and closes.
      while (::recv(peer.Get(), sink, sizeof sink, 0) > 0) {
      }
    });
  }
  ~THost() { Thread.join(); }
};

double PlainRead(const std::string& wire) {
  THost host(wire);
  const auto start = Clock::now();
  TUniqueFd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(host.Port);
  ::connect(s.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
  std::vector<char> buffer(65536);
  std::size_t got = 0;
  while (got < wire.size()) {
    const ssize_t n = ::recv(s.Get(), buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  s.Reset();
  return seconds;
}

double TelnetLine(const std::string& wire, const std::string& text) {
  THost host(wire);
  const auto start = Clock::now();
  TPortMap map;
  map.Devices[0] = "telnet://127.0.0.1:" + std::to_string(host.Port);
  TStreamComm comm(map);
  const int id = comm.OpenComm("Com1", 1024, 4096);
  std::string got;
  got.reserve(text.size());
  std::vector<Byte> buffer(4096);
  while (got.size() < text.size()) {
    pollfd p{comm.Descriptor(id), POLLIN, 0};
    if (p.fd < 0) break;
    ::poll(&p, 1, 1000);
    // As the window's poll does: what is waiting, read in pieces.
    COMSTAT status;
    comm.GetCommError(id, &status);
    while (int n = comm.ReadComm(id, buffer.data(), static_cast<int>(buffer.size())))
      got.append(reinterpret_cast<char*>(buffer.data()), static_cast<std::size_t>(n));
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  comm.CloseComm(id);
  if (got != text)
    std::fprintf(stderr, "bench-lines: the telnet line gave %zu bytes, not the text sent\n", got.size());
  return seconds;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  const std::string text = Text();
  const std::string wire = OnTheWire(text);
  std::vector<double> plain, telnet;
  for (int run = 0; run < 5; ++run) {
    plain.push_back(PlainRead(wire));
    telnet.push_back(TelnetLine(wire, text));
  }
  const double p = Median(plain), t = Median(telnet);
  std::printf("10 MiB over the loopback, median of 5\n");
  std::printf("  plain TCP read  %.3f s\n", p);
  std::printf("  telnet:// line  %.3f s  (%.2f times the plain read; budget 2)\n", t, t / p);
  return t / p <= 2 ? 0 : 1;
}

#pragma once
// A server of the inetd kind for tests: it listens on the loopback, and for each connection runs a
// program with the connection as its standard input, output and error (as inetd runs telnetd).
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace tavlin::testing {

class TInetd {
 public:
  // Listens on 127.0.0.1 on a port the kernel chooses; Port() is 0 when that failed.
  explicit TInetd(std::vector<std::string> argv);
  ~TInetd();
  TInetd(const TInetd&) = delete;
  TInetd& operator=(const TInetd&) = delete;

  uint16_t Port() const { return ListenPort; }

 private:
  void Serve();

  std::vector<std::string> Argv;
  int Listener = -1;
  int StopPipe[2] = {-1, -1};
  uint16_t ListenPort = 0;
  std::vector<pid_t> Children;
  std::thread Thread;
};

}  // namespace tavlin::testing

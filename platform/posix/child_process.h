#pragma once
// A program run as the far end of a line: on a pseudo-terminal of its own (an exec: line, where ssh
// or a vendor's tool believes it talks to a terminal), or on pipes (a file-transfer program whose
// standard input and output are the line, with its messages on a third pipe). No shell: the
// arguments go to the program as they are.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/unique_fd.h"

namespace tavlin {

struct TChildStart {
  std::vector<std::string> Argv;  // Argv[0] is looked up on PATH unless it holds a "/"
  // Set in the program's environment, over what this process has.
  std::vector<std::pair<std::string, std::string>> Environment;
  std::filesystem::path WorkingDirectory;  // empty: this process's own
  bool OnPseudoTerminal = false;
  uint16_t Columns = 80, Rows = 24;  // the pseudo-terminal's size
};

class TChildProcess {
 public:
  TChildProcess() = default;
  // Ends a program still running (SIGHUP, then SIGKILL) and reaps it.
  ~TChildProcess();
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  // False with Failure set when the program cannot be found or started; a program that starts and
  // then fails ends with its own exit status.
  bool Start(const TChildStart& start, std::string& failure);

  // Non-blocking descriptors: what the program reads (its standard input), what it writes (its
  // standard output; on a pseudo-terminal the master, the same as Input), and on pipes its messages.
  int Input() const { return InFd.Get(); }
  int Output() const { return OnPty ? InFd.Get() : OutFd.Get(); }
  int Messages() const { return ErrFd.Get(); }
  pid_t Pid() const { return Id; }
  // Tells a program on a pseudo-terminal its new window size (SIGWINCH follows from the kernel).
  void Resize(uint16_t columns, uint16_t rows) const;
  // The program's wait status once it has ended; nothing while it runs. Never blocks.
  std::optional<int> Poll();
  // Asks the program to end (SIGHUP on a pseudo-terminal, SIGTERM on pipes); Poll tells when it has.
  void Stop() const;

 private:
  pid_t Id = -1;
  bool OnPty = false;
  std::optional<int> Ended;
  TUniqueFd InFd, OutFd, ErrFd;
};

// Where PATH finds the program (a name with "/" is taken as it is); empty when nowhere.
std::filesystem::path FindOnPath(const std::string& program);

}  // namespace tavlin

#pragma once
// The host behind the modem: a screen of HZ text laid out with ANSI sequences, a menu, echo of what is
// typed, and the end of the session on "bye".
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/hostsim/output_queue.h"

namespace tavlin::hostsim {

struct THostOptions {
  std::string SendFile;     // sent after the greeting and on "file"
  uint64_t FloodBytes = 0;  // random bytes sent after the greeting; "flood N" sends N on request
};

class THostSession {
 public:
  THostSession(TOutputQueue& out, THostOptions options) : Out(out), Options(std::move(options)) {}

  // The greeting screen, then what the options ask to send on connect, then the prompt.
  void Start();
  // Bytes typed by the user. True once the session has ended (on "bye"); the bytes after that point
  // are ignored. Everything else, "ATH" too, is the user's text for the host.
  bool Receive(std::string_view bytes);

 private:
  void DrawScreen();
  // A page as today's bulletin boards send it: colours, cursor addressing and a box, laid out for
  // 80 x 24, for a terminal in the ANSI emulation.
  void DrawAnsiPage();
  void Answer(const std::string& line);
  void SendPrompt();

  TOutputQueue& Out;
  THostOptions Options;
  std::string Line;
};

}  // namespace tavlin::hostsim

#pragma once
// tavlin-replay's ANSI side: received bytes through the ANSI emulation over a host decoder, and the
// screen of cells it leaves as UTF-8 text.
#include <optional>
#include <string>
#include <string_view>

#include "core/ansi_terminal.h"
#include "core/emulation.h"
#include "core/host_encoding.h"

namespace tavlin {

class TAnsiReplay {
 public:
  TAnsiReplay(THostEncoding encoding, TScreenSize size, bool keepHistory);

  void Receive(std::string_view bytes) { Terminal.Receive(bytes); }
  // The end of the input: a character left cut short shows as a replacement.
  void Finish();
  // Every line that scrolled off (with history), then the screen: one line a row in UTF-8, each
  // row's trailing blanks and the screen's trailing empty rows left out.
  std::string Text() const;

 private:
  std::unique_ptr<THostDecoder> Decoder;
  TAnsiTerminal Terminal;
  std::string History;  // the lines scrolled off, as text, oldest first
};

}  // namespace tavlin

#pragma once
// Turns received bytes into changes of the screen buffer: printable text, control characters and a
// small set of ANSI sequences. It never answers the host.
#include <cstdint>
#include <string>

#include "core/bytes.h"
#include "core/screen_lines.h"

namespace tavlin {

inline constexpr int16_t NoParam = -99;

// What the interpreter asks of the window that owns it, at fixed points of a batch.
class TTermRequests {
 public:
  virtual ~TTermRequests() = default;
  virtual void ScrollScreenUp() = 0;  // the buffer dropped its top line
  virtual void RepaintErased() = 0;   // after an erase in display: draw everything, now
  virtual void ScrollToCursor() = 0;  // mark the cursor line undrawn and bring it into view
};

class TEscapeInterpreter {
 public:
  TEscapeInterpreter(TScreenLines& lines, TTermRequests& window);

  void ReceiveByte(Byte ch);
  void DisplayChar(Byte ch);
  void InterpretCsi(Byte ch);
  // Converts CsiDigits into the given field (CsiParam1 or CsiParam2) and returns its new value.
  int16_t ConvertDigits(int16_t& field);

  bool EscSeen = false;
  bool InCsi = false;
  std::string CsiDigits;  // at most 255 digits
  int16_t CsiParam1 = NoParam;
  int16_t CsiParam2 = NoParam;

 private:
  TScreenLines& Lines;
  TTermRequests& Window;
};

}  // namespace tavlin

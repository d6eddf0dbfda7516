#pragma once
// Turns received bytes into changes of the screen buffer: printable text, control characters and a
// small set of ANSI sequences. It never answers the host.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/bytes.h"
#include "core/screen_lines.h"
#include "core/term_modes.h"

namespace tavlin {

inline constexpr int16_t NoParam = -99;

// What the interpreter asks of the window that owns it, at fixed points of a batch.
class TTermRequests {
 public:
  virtual ~TTermRequests() = default;
  virtual void ScrollScreenUp() = 0;  // the buffer dropped its top line
  virtual void RepaintErased() = 0;   // after an erase in display: draw everything, now
  // Bring the cursor line into view; the interpreter has marked it changed already. It must depend
  // on nothing but the cursor row: ReceiveBytes asks once for a run of bytes that ReceiveByte would
  // ask for one by one.
  virtual void ScrollToCursor() = 0;
};

class TEscapeInterpreter {
 public:
  // ESC [ 7 h and ESC [ 7 l switch modes.AutoWrap, which the buffer reads.
  TEscapeInterpreter(TScreenLines& lines, TTermRequests& window, TTermModes& modes);

  // Inline for the receive loop: printable text outside a sequence, most of what arrives, takes the
  // short way through the buffer; everything else goes through the dispatch below. With neither
  // flag set, '[' and 'M' are shown like any other character, so they take the short way too.
  void ReceiveByte(Byte ch) {
    if (!(InCsi | EscSeen) && IsPrintable(ch) && Lines.StorePrintableFast(ch)) {
      CursorLineChanged();
      return;
    }
    Dispatch(ch);
  }
  // ReceiveByte applied to each byte in order, for a receive queue read in one go, with one
  // difference the window cannot see: a run of text and carriage returns outside a sequence, which
  // stays on the cursor row, is applied at once (the text copied) and followed by one ScrollToCursor
  // instead of one a byte. The window's ScrollToCursor depends only on the cursor row, which a run
  // does not change, and that row's line is marked changed once; nothing else is asked of the window
  // between the bytes of a run, so once leaves the line and the view as each time would. bytes must not
  // point into the buffer's own lines.
  void ReceiveBytes(const Byte* bytes, size_t count);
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
  void Dispatch(Byte ch);  // ReceiveByte's steps, for every byte
  // The damage the interpreter sets itself: the cursor line is to be drawn again (its text, or the
  // cursor on it, changed), and the window brings it into view.
  void CursorLineChanged() {
    Lines.CursorLine().Drawn = 0;
    Window.ScrollToCursor();
  }

  TScreenLines& Lines;
  TTermRequests& Window;
  TTermModes& Modes;
};

}  // namespace tavlin

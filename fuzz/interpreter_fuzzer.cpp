// The escape interpreter and screen buffer fed arbitrary bytes, with the buffer's invariants checked
// after every byte. The first byte picks the starting AutoWrap mode.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/escape_interpreter.h"
#include "core/screen_invariants.h"

namespace {

struct TNullWindow final : tavlin::TTermRequests {
  tavlin::TScreenLines& Lines;
  explicit TNullWindow(tavlin::TScreenLines& lines) : Lines(lines) {}
  void ScrollScreenUp() override {}
  void RepaintErased() override {}
  void ScrollToCursor() override { Lines.CursorLine().Drawn = 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  tavlin::TTermModes modes;
  modes.AutoWrap = data[0] & 1;
  tavlin::TSilentBell bell;
  tavlin::TScreenLines lines(bell, modes);
  TNullWindow window(lines);
  tavlin::TEscapeInterpreter interpreter(lines, window, modes);
  for (size_t i = 1; i < size; ++i) {
    interpreter.ReceiveByte(data[i]);
    if (const auto fault = tavlin::CheckScreenInvariants(lines); !fault.empty()) {
      std::fprintf(stderr, "after byte %zu (0x%02x): %s\n", i, data[i], fault.c_str());
      std::abort();
    }
  }
  return 0;
}

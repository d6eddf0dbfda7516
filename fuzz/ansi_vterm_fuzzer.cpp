// The ANSI emulation two ways from one input. Differential: the input chooses a stream of the
// supported sequences and text (tests/support/ansi_stream.h), fed to the emulation and to libvterm,
// whose cells, cursor and lines scrolled off must agree but for the listed differences. Robustness:
// the input's raw bytes, anything at all, fed to the emulation alone, whose screen must stay whole
// (every wide character with its right half, the cursor on the screen) and which must answer only
// what it is asked.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/core/ansi_fixture.h"
#include "tests/support/ansi_stream.h"
#include "tests/support/vterm_oracle.h"

namespace {

using namespace tavlin;
using namespace tavlin::testing;

[[noreturn]] void Fail(const std::string& what, const std::string& stream) {
  std::fprintf(stderr, "%s\nstream: %s\n", what.c_str(), Escaped(stream).c_str());
  std::abort();
}

void CheckWhole(const TAnsiTerminal& term, const std::string& stream) {
  const TCellScreen& screen = term.Screen();
  if (term.CursorRow() < 0 || term.CursorRow() >= screen.Rows() || term.CursorCol() < 0 ||
      term.CursorCol() >= screen.Cols())
    Fail("cursor off the screen", stream);
  for (int r = 0; r < screen.Rows(); ++r)
    for (int c = 0; c < screen.Cols(); ++c) {
      const TCellWidth w = screen.At(r, c).Width;
      if (w == TCellWidth::Wide &&
          (c + 1 == screen.Cols() || screen.At(r, c + 1).Width != TCellWidth::WideRight))
        Fail("a wide character without its right half", stream);
      if (w == TCellWidth::WideRight && (c == 0 || screen.At(r, c - 1).Width != TCellWidth::Wide))
        Fail("a right half without its wide character", stream);
    }
}

void Differential(const uint8_t* data, size_t size) {
  size_t at = 2;
  TAnsiChooser choose = [&](uint32_t n) -> uint32_t {
    uint32_t v = 0;
    for (int i = 0; i < (n > 256 ? 2 : 1); ++i) v = (v << 8) | (at < size ? data[at++] : 0);
    return v % n;
  };
  const int cols = 10 + data[0] % 32;
  const int rows = 4 + data[1] % 10;
  TAnsiStreamOptions options;
  options.Rows = rows;
  TAnsiStreamState state;
  TAnsiFixture ours(cols, rows);
  TVtermOracle theirs(cols, rows);
  std::string stream;
  while (at < size) {
    const std::string piece = AnsiStreamPiece(choose, options, state);
    FeedComparable(ours.Term, piece, [&](std::string_view bytes) {
      stream += bytes;
      ours.Feed(bytes);
      theirs.Write(bytes);
    });
    const std::string difference = FirstDifference(ours.Term, theirs);
    if (!difference.empty()) Fail(difference + "\n" + BothScreens(ours.Term, theirs), stream);
  }
  auto withoutBlanks = [](std::vector<std::string> lines) {
    for (std::string& line : lines) std::erase(line, ' ');
    return lines;
  };
  if (withoutBlanks(ours.History) != withoutBlanks(theirs.PushedText)) Fail("lines scrolled off", stream);
}

void Robustness(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TAnsiFixture term(1 + data[0] % 40, 1 + data[1] % 12);
  // In pieces of every size the input gives, so sequences and characters split between reads.
  for (size_t at = 2, step = 1; at < size; at += step, step = step % 7 + 1) {
    term.Feed(bytes.substr(at, step));
    CheckWhole(term.Term, bytes);
  }
  if (data[0] & 0x80) {
    term.Term.Resize(1 + data[1] % 50, 1 + data[0] % 30);
    CheckWhole(term.Term, bytes);
  }
  // Answers are only ever the fixed forms and reports of the cursor: no byte of the host's.
  for (char c : term.Answers)
    if (!(c == '\x1b' || c == '[' || c == '?' || c == '>' || c == ';' || (c >= '0' && c <= '9') || c == 'c' ||
          c == 'n' || c == 'R'))
      Fail("an answer with something the host wrote", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Differential(data, size);
  Robustness(data, size);
  return 0;
}

#pragma once
// Streams of the sequences the ANSI emulation supports, mixed with text (ASCII and wide CJK), for the
// differential test and fuzzer against libvterm. The choices come from a chooser, so a test draws
// them from a seeded generator and a fuzzer from its input. Header-only, with no dependency.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace tavlin::testing {

// Choose(n) returns a number in [0, n).
using TAnsiChooser = std::function<uint32_t(uint32_t)>;

struct TAnsiStreamOptions {
  int Rows = 24;
  bool AlternateScreens = true;
  bool WideCharacters = true;
  bool VtermComparable = true;  // leave out, or follow up, what xterm and libvterm do differently
};

namespace detail {

inline void AppendParams(std::string& s, const TAnsiChooser& choose, int count, uint32_t max) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) s += ';';
    if (choose(6) != 0) s += std::to_string(choose(max + 1));  // sometimes left empty
  }
}

}  // namespace detail

// What a stream has set so far, where the next piece depends on it.
struct TAnsiStreamState {
  bool InAlternate = false;
  bool Insert = false;
  bool NoAutoWrap = false;
  bool GraphicsDesignated = false;
  bool GraphicsStream = false;  // chosen at the start: see the character sets below
  bool Started = false;
  bool Region = false;  // a scrolling region smaller than the screen
  int AlternateSwitches = 0;
  bool Saved = false;
};

// One piece of a stream: some text, a control, or a sequence.
inline std::string AnsiStreamPiece(const TAnsiChooser& choose, const TAnsiStreamOptions& options,
                                   TAnsiStreamState& State) {
  static const char* const kWide[] = {"\xe4\xb8\xad", "\xe6\x96\x87", "\xe5\xad\x97", "\xef\xbc\xa1",
                                      "\xf0\x9f\x98\x80"};
  static const char kControls[] = "\r\n\b\t\v\f";
  static const char kMoves[] = "ABCDEFGHdf`aeI";
  static const char kEdits[] = "@PXLMSTbZ";
  static const int kSgr[] = {0,  1,  3,  4,  5,  7,  9,  21, 22, 23, 24, 25,  27,  29,
                             30, 31, 37, 39, 40, 42, 47, 49, 90, 95, 97, 100, 103, 107};
  static const char* const kModes[] = {"?6", "?7", "4", "?25", "?1", "?2004", "?47", "?1047", "?1049"};
  static const char* const kEscapes[] = {
      "\x1b"
      "7",
      "\x1b"
      "8",
      "\x1b[s",
      "\x1b[u",
      "\x1b"
      "D",
      "\x1b"
      "E",
      "\x1bM",
      "\x1bH",
      "\x1b[g",
      "\x1b[3g",
      "\x1b(0",
      "\x1b(B",
      "\x1b)0",
      "\x1b)B",
      "\x0e",
      "\x0f"};
  std::string s;
  if (!State.Started) {
    State.Started = true;
    State.GraphicsStream = choose(2) == 0;
  }
  switch (choose(10)) {
    case 0:
    case 1:
    case 2: {  // text
      const uint32_t n = 1 + choose(12);
      for (uint32_t i = 0; i < n; ++i) {
        // libvterm drops the DEC graphics mapping after a character past ASCII, and wraps a wide
        // character at the last column without autowrap (xterm leaves it out).
        // In insert mode it makes room for one cell whatever the width.
        const bool wideComparable =
            !options.VtermComparable || (!State.GraphicsDesignated && !State.NoAutoWrap && !State.Insert);
        if (options.WideCharacters && wideComparable && choose(4) == 0)
          s += kWide[choose(5)];
        else
          s += static_cast<char>(' ' + choose(95));
        // libvterm draws DEC graphics '_' as itself and 'y', 'z' as the slanted U+2A7D, U+2A7E;
        // xterm a blank and U+2264, U+2265.
        if (options.VtermComparable && (s.back() == '_' || s.back() == 'y' || s.back() == 'z'))
          s.back() = 'x';
      }
      break;
    }
    case 3: s += kControls[choose(6)]; break;
    case 4:
      s += "\x1b[";
      detail::AppendParams(s, choose, static_cast<int>(choose(3)), static_cast<uint32_t>(options.Rows + 10));
      s += kMoves[choose(sizeof kMoves - 1)];
      // xterm's VPR stops at the bottom margin as CUD does; libvterm's goes past it.
      if (options.VtermComparable && s.back() == 'e') s.back() = 'B';
      // libvterm's CUU, CUD, CNL and CPL go past the margins.
      if (options.VtermComparable && State.Region &&
          std::string_view("ABEF").find(s.back()) != std::string_view::npos)
        s.back() = 'H';
      break;
    case 5:
      s += "\x1b[";
      if (choose(2)) s += std::to_string(choose(3));
      s += choose(2) ? 'J' : 'K';
      // xterm's ED and EL end a wrap due at the last column, libvterm's keep it: a CR after them
      // (the erasing itself still compared) leaves both without one.
      if (options.VtermComparable) s += '\r';
      break;
    case 6: {
      const size_t edit = choose(sizeof kEdits - 1);
      const char final = kEdits[edit];
      s += "\x1b[";
      if (!options.VtermComparable) {
        detail::AppendParams(s, choose, static_cast<int>(choose(2)), 12);
        s += final;
        break;
      }
      // For libvterm: a count of 0 it reads as 0 (xterm as 1); SU and DL by more than the lines below
      // it erases without handing lines over; REP it gets wrong in several ways (nothing while a
      // wrap is due, overwriting in insert mode, looping for ever without a count); ICH and DCH do
      // nothing outside the scrolling region (xterm's act on any line), and outside it xterm's IL
      // and DL do nothing where libvterm's act; after IL and DL xterm (and the VT102) return the
      // cursor to the left margin, libvterm does not, so a CR follows them.
      const bool lines = final == 'L' || final == 'M';
      if (final == 'b' || (State.Region && (lines || final == '@' || final == 'P'))) return {};
      s += std::to_string(final == 'S' || final == 'M' ? 1 : 1 + choose(12));
      s += final;
      if (lines) s += '\r';
      break;
    }
    case 7: {
      s += "\x1b[";
      const uint32_t n = choose(4);
      for (uint32_t i = 0; i < n; ++i) {
        if (i > 0) s += ';';
        switch (choose(8)) {
          case 0: s += (choose(2) ? "38;5;" : "48;5;") + std::to_string(choose(256)); break;
          case 1:
            s += (choose(2) ? "38;2;" : "48;2;") + std::to_string(choose(256)) + ';' +
                 std::to_string(choose(256)) + ';' + std::to_string(choose(256));
            break;
          default: s += std::to_string(kSgr[choose(sizeof kSgr / sizeof kSgr[0])]);
        }
      }
      s += 'm';
      break;
    }
    case 8: {
      const uint32_t mode = choose(options.AlternateScreens ? 9 : 6);
      // libvterm homes the cursor to the screen's top, not the region's, on DECSTBM under DECOM,
      // and keeps DECOM's row when restoring: DECOM is left to the table tests.
      if (options.VtermComparable && mode == 0) break;
      if (options.VtermComparable && mode >= 6) {
        // and libvterm's DCH goes wrong on an alternate screen entered a second time: once each.
        if (State.GraphicsStream || State.AlternateSwitches >= 2) break;
        ++State.AlternateSwitches;
        // libvterm has no 47, clears the screen when 1047 is set (xterm when it is reset), and
        // swaps in a blank buffer on a 1049 reset from the main screen: 1049 alone, set and
        // reset in turn.
        s += State.InAlternate ? "\x1b[?1049l" : "\x1b[?1049h";
        State.InAlternate = !State.InAlternate;
        break;
      }
      s += "\x1b[";
      s += kModes[mode];
      s += choose(2) ? 'h' : 'l';
      if (mode == 2) State.Insert = s.back() == 'h';
      if (mode == 1) State.NoAutoWrap = s.back() == 'l';
      break;
    }
    case 9:
      if (choose(8) == 0) {
        // libvterm homes the cursor on a DECSTBM it refuses (top not above bottom); xterm leaves it.
        const uint32_t top = choose(static_cast<uint32_t>(options.Rows + 2));
        const uint32_t bottom = choose(static_cast<uint32_t>(options.Rows + 2));
        const uint32_t rows = static_cast<uint32_t>(options.Rows);
        const uint32_t first = std::max<uint32_t>(top, 1);
        const uint32_t last = bottom == 0 || bottom > rows ? rows : bottom;
        if (options.VtermComparable && first >= last) break;
        // libvterm reads an explicit 0 as 0, not as the default.
        auto param = [&](uint32_t v) {
          return v == 0 && options.VtermComparable ? std::string() : std::to_string(v);
        };
        s += "\x1b[" + param(top) + ';' + param(bottom) + 'r';
        State.Region = first != 1 || last != rows;
      } else {
        const size_t escape = choose(sizeof kEscapes / sizeof kEscapes[0]);
        // libvterm reads CSI s as DECSLRM (xterm only with DECLRMM set) and keeps one saved cursor
        // for both screens (xterm one each): neither is compared.
        if (options.VtermComparable && (escape == 2 || escape == 3 || (State.InAlternate && escape < 2)))
          break;
        // libvterm's DECRC (and 1049's) does not bring the character sets back: a stream that can
        // be compared either designates them or saves the cursor, never both.
        if (options.VtermComparable && (State.GraphicsStream ? escape < 2 : escape >= 10)) break;
        // Restoring with nothing saved, libvterm's pen comes back zeroed (black on black), xterm's
        // as the default.
        if (options.VtermComparable && escape == 1 && !State.Saved) break;
        if (escape == 0) State.Saved = true;
        s += kEscapes[escape];
        if (escape == 10 || escape == 12) State.GraphicsDesignated = true;
      }
      break;
  }
  return s;
}

// A stream shown with its controls escaped, for a failure message.
inline std::string Escaped(std::string_view bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b == 0x1b) {
      out += "\\e";
    } else if (b < 0x20 || b == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

}  // namespace tavlin::testing

#pragma once
// libvterm's screen as a test oracle for the ANSI emulation: the same bytes go to both, and the
// cells, the cursor and the lines scrolled off are compared. Only the tests and the fuzzer use it;
// whoever includes it links libvterm. Header-only for that reason.

#include <vterm.h>
#include <algorithm>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core/ansi_terminal.h"
#include "core/cell_text.h"
#include "core/char_width.h"
#include "core/utf8.h"

namespace tavlin::testing {

class TVtermOracle {
 public:
  TVtermOracle(int cols, int rows) : Vt(vterm_new(rows, cols)) {
    vterm_set_utf8(Vt, 1);
    Screen = vterm_obtain_screen(Vt);
    Callbacks.sb_pushline = &TVtermOracle::PushLine;
    vterm_screen_set_callbacks(Screen, &Callbacks, this);
    vterm_screen_enable_altscreen(Screen, 1);
    vterm_screen_reset(Screen, 1);
    vterm_output_set_callback(Vt, &TVtermOracle::Output, this);
  }
  ~TVtermOracle() { vterm_free(Vt); }
  TVtermOracle(const TVtermOracle&) = delete;
  TVtermOracle& operator=(const TVtermOracle&) = delete;

  void Write(std::string_view bytes) {
    vterm_input_write(Vt, bytes.data(), bytes.size());
    vterm_screen_flush_damage(Screen);
  }
  VTermScreenCell Cell(int row, int col) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(Screen, VTermPos{row, col}, &cell);
    return cell;
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(Vt), &pos);
    return pos;
  }

  std::string Answers;                  // what it sent back to the host
  std::vector<std::string> PushedText;  // the text of each line scrolled off, blanks trimmed

 private:
  static void Output(const char* s, size_t len, void* user) {
    static_cast<TVtermOracle*>(user)->Answers.append(s, len);
  }
  static int PushLine(int cols, const VTermScreenCell* cells, void* user) {
    std::string text;
    for (int c = 0; c < cols; ++c) {
      const uint32_t ch = cells[c].chars[0];
      if (ch == 0xFFFFFFFFu) continue;
      // Half a wide character that libvterm left alone reads as the blank xterm leaves there.
      const bool orphan = CharWidth(ch) == 2 && (c + 1 == cols || cells[c + 1].chars[0] != 0xFFFFFFFFu);
      AppendUtf8(ch == 0 || orphan ? U' ' : static_cast<char32_t>(ch), text);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    static_cast<TVtermOracle*>(user)->PushedText.push_back(std::move(text));
    return 1;
  }

  VTerm* Vt;
  VTermScreen* Screen;
  VTermScreenCallbacks Callbacks{};
};

namespace detail {

inline bool SameColor(uint32_t ours, const VTermColor& theirs, bool foreground) {
  if (ours == TCellColor::Default)
    return foreground ? VTERM_COLOR_IS_DEFAULT_FG(&theirs) : VTERM_COLOR_IS_DEFAULT_BG(&theirs);
  if (VTERM_COLOR_IS_DEFAULT_FG(&theirs) || VTERM_COLOR_IS_DEFAULT_BG(&theirs)) return false;
  if (TCellColor::IsIndexed(ours))
    return VTERM_COLOR_IS_INDEXED(&theirs) && theirs.indexed.idx == TCellColor::Index(ours);
  return VTERM_COLOR_IS_RGB(&theirs) &&
         TCellColor::Rgb(theirs.rgb.red, theirs.rgb.green, theirs.rgb.blue) == ours;
}

inline std::string Describe(uint32_t ours, const VTermColor& theirs) {
  char text[96];
  std::snprintf(text, sizeof text, "ours %08x, libvterm type %d (%d or %d,%d,%d)", ours, theirs.type,
                theirs.indexed.idx, theirs.rgb.red, theirs.rgb.green, theirs.rgb.blue);
  return text;
}

}  // namespace detail

// The first difference between the emulation and the oracle, told; empty when they agree. Dim and
// invisible are not compared (libvterm keeps neither), nor the flags of blank cells (libvterm's
// erase gives them the pen's flags, xterm's only its colours; ours follows xterm).
inline std::string FirstDifference(const TAnsiTerminal& term, const TVtermOracle& oracle) {
  char where[160];
  const VTermPos cursor = oracle.Cursor();
  // After a wide character in the last two columns xterm's cursor stands on the last column, as
  // after a narrow one; libvterm's on the wide character.
  // (and stays there as the cursor moves down).
  const bool wideAtEnd = term.CursorCol() == term.Cols() - 1 && cursor.col == term.Cols() - 2;
  if (cursor.row != term.CursorRow() || (cursor.col != term.CursorCol() && !wideAtEnd)) {
    std::snprintf(where, sizeof where, "cursor: ours row %d col %d, libvterm row %d col %d", term.CursorRow(),
                  term.CursorCol(), cursor.row, cursor.col);
    return where;
  }
  const TCellScreen& screen = term.Screen();
  for (int r = 0; r < screen.Rows(); ++r) {
    for (int c = 0; c < screen.Cols(); ++c) {
      const TCell& ours = screen.At(r, c);
      const VTermScreenCell theirs = oracle.Cell(r, c);
      const uint32_t ch = theirs.chars[0];
      const bool theirRight = ch == 0xFFFFFFFFu;
      const char32_t theirCh = ch == 0 ? U' ' : static_cast<char32_t>(ch);
      std::string problem;
      // Writing over the right half of a wide character, libvterm leaves the left half standing
      // alone; xterm (and ours) blank it.
      const bool theirOrphan = !theirRight && theirs.width == 1 && CharWidth(theirCh) == 2;
      if (theirOrphan && ours.Ch == U' ' && ours.Width == TCellWidth::Narrow) continue;
      // Nor does it blank the right half when the left one is written over: a narrow character
      // then reads as wide, followed by that half.
      const bool oursBlank = ours.Ch == U' ' && ours.Width == TCellWidth::Narrow;
      if (theirRight && oursBlank && (c == 0 || screen.At(r, c - 1).Width != TCellWidth::Wide)) continue;
      const bool theirWideOverNarrow = theirs.width == 2 && ours.Width == TCellWidth::Narrow &&
                                       c + 1 < screen.Cols() && screen.At(r, c + 1).Ch == U' ' &&
                                       CharWidth(theirCh) < 2;
      if ((ours.Width == TCellWidth::WideRight) != theirRight) {
        problem = "right half of a wide character on one side only";
      } else if (!theirRight) {
        if (ours.Ch != theirCh)
          problem = "character U+" + std::to_string(ours.Ch) + " against U+" + std::to_string(theirCh);
        else if ((ours.Width == TCellWidth::Wide) != (theirs.width == 2) && !theirWideOverNarrow)
          problem = "width";
        else if (!detail::SameColor(ours.Fg, theirs.fg, true))
          problem = "foreground " + detail::Describe(ours.Fg, theirs.fg);
        else if (!detail::SameColor(ours.Bg, theirs.bg, false))
          problem = "background " + detail::Describe(ours.Bg, theirs.bg);
        else if (ours.Ch == U' ')
          ;  // flags of a blank: libvterm's erase keeps the pen's, xterm's only its colours
        else if (bool(ours.Flags & CellBold) != bool(theirs.attrs.bold) ||
                 bool(ours.Flags & CellItalic) != bool(theirs.attrs.italic) ||
                 bool(ours.Flags & CellBlink) != bool(theirs.attrs.blink) ||
                 bool(ours.Flags & CellInverse) != bool(theirs.attrs.reverse) ||
                 bool(ours.Flags & CellStrike) != bool(theirs.attrs.strike))
          problem = "attributes";
        else if ((ours.Flags & CellDoubleUnderline ? 2
                  : ours.Flags & CellUnderline     ? 1
                                                   : 0) != static_cast<int>(theirs.attrs.underline))
          problem = "underline";
      }
      if (!problem.empty()) {
        std::snprintf(where, sizeof where, "row %d col %d: ", r, c);
        return where + problem;
      }
    }
  }
  return {};
}

// Feeds a piece of a stream to both, around two things libvterm does differently that a stream
// cannot steer clear of by itself: before a piece that is not text while a wrap is due, CUB and CUF
// end it in both (libvterm's ICH, DCH, ECH, LF and the like act as if the cursor stood past the
// last column, xterm's at it); and a wide character that would end at the last column goes as two
// narrow ones (libvterm writes the next character over it instead of wrapping).
// Whether the next character, wide or not, would land on half of a wide character already there:
// where it lands is the cursor's cell, or the next row's first after a pending wrap or for a wide
// character at the last column (a last row scrolls first, and lands on a blank).
inline bool SplitsAWideCharacter(const TAnsiTerminal& term, bool wide) {
  const TCellScreen& screen = term.Screen();
  int row = term.CursorRow(), col = term.CursorCol();
  if (term.WrapPending() || (wide && col == screen.Cols() - 1)) {
    if (row + 1 >= screen.Rows()) return false;
    ++row;
    col = 0;
  }
  auto width = [&](int c) { return c < screen.Cols() ? screen.At(row, c).Width : TCellWidth::Narrow; };
  if (width(col) == TCellWidth::WideRight) return true;
  return wide ? width(col + 1) == TCellWidth::Wide : width(col) == TCellWidth::Wide;
}

// Whether piece is an edit of the cursor's row (ICH, DCH, ECH) with a wide character at or right of
// the cursor: one the edit cuts (the cursor on its right half, or pushed over the right margin) we
// blank whole, as xterm does; libvterm leaves its halves (listed).
inline bool EditMayCutAWideCharacter(const TAnsiTerminal& term, std::string_view piece) {
  if (piece.size() < 3 || piece[0] != '\x1b' || piece[1] != '[') return false;
  const char final = piece.back();
  if (final != '@' && final != 'P' && final != 'X') return false;
  const TCellScreen& screen = term.Screen();
  const int row = term.CursorRow();
  for (int c = std::max(0, term.CursorCol() - 1); c < screen.Cols(); ++c)
    if (screen.At(row, c).Width != TCellWidth::Narrow) return true;
  return false;
}

template <class TFeed>
void FeedComparable(const TAnsiTerminal& term, std::string_view piece, TFeed&& feed) {
  if (piece.empty()) return;
  // Left out here; the table tests have those cases.
  if (EditMayCutAWideCharacter(term, piece)) return;
  if (piece[0] == '\x1b' || static_cast<unsigned char>(piece[0]) < ' ') {
    if (term.WrapPending()) feed("\x1b[D\x1b[C");
    feed(piece);
    return;
  }
  for (size_t i = 0; i < piece.size();) {
    const auto lead = static_cast<unsigned char>(piece[i]);
    const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::string_view one = piece.substr(i, length);
    // A character written over half of a wide one: we clear the other half as xterm does, libvterm
    // leaves an orphan (listed). Left out here; the table tests have those cases.
    if (SplitsAWideCharacter(term, length >= 3)) {
      i += length;
      continue;
    }
    // The streams' only characters of three bytes or more are wide ones.
    if (length >= 3 && !term.WrapPending() && term.CursorCol() == term.Cols() - 2)
      feed("xx");
    else
      feed(one);
    i += length;
  }
}

// Both screens side by side, a row a line, for a failure message.
inline std::string BothScreens(const TAnsiTerminal& term, const TVtermOracle& oracle) {
  std::string out;
  const TCellScreen& screen = term.Screen();
  for (int r = 0; r < screen.Rows(); ++r) {
    std::string theirs;
    for (int c = 0; c < screen.Cols(); ++c) {
      const uint32_t ch = oracle.Cell(r, c).chars[0];
      if (ch != 0xFFFFFFFFu) AppendUtf8(ch == 0 ? U' ' : static_cast<char32_t>(ch), theirs);
    }
    out += CellRowText(screen.Row(r), 0, screen.Cols(), false) + " | " + theirs + "\n";
  }
  return out;
}

}  // namespace tavlin::testing

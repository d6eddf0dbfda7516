#include "core/ansi_terminal.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/ansi_sgr.h"
#include "core/char_width.h"

namespace tavlin {

namespace {

// The DEC special graphics set over 0x5F..0x7E, as xterm draws it: '_' as a blank, then the
// diamond, the checkerboard, the control pictures, the box lines and the scan lines.
constexpr char32_t kDecGraphics[32] = {
    U' ',      U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0',
    U'\u00B1', U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C',
    U'\u23BA', U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534',
    U'\u252C', U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7',
};

// What xterm answers as a VT100 with the advanced video option (its terminal id vt100): claiming no
// more than this emulation does, so no host sends what it cannot show.
constexpr std::string_view kPrimaryAttributes = "\x1b[?1;2c";
constexpr std::string_view kSecondaryAttributes = "\x1b[>0;10;0c";
constexpr std::string_view kStatusOk = "\x1b[0n";

// Cells of pen's attributes for the printable ASCII at the start of text[0..count), at most count;
// returns how many. Each cell goes out as two words (the character with the foreground, then the
// rest of the pen), which compiles to two plain stores; scanning and writing in one pass costs one
// mispredicted branch a run, at its end.
size_t WriteAsciiRun(TCell* out, const char32_t* text, size_t count, const TCell& pen) {
  static_assert(offsetof(TCell, Ch) == 0 && offsetof(TCell, Fg) == 4 && offsetof(TCell, Bg) == 8);
  static_assert(std::endian::native == std::endian::little);
  uint64_t rest;
  std::memcpy(&rest, reinterpret_cast<const char*>(&pen) + 8, sizeof rest);
  const uint64_t fg = uint64_t{pen.Fg} << 32;
  auto* to = reinterpret_cast<char*>(out);
  size_t n = 0;
#if defined(__SSE2__)
  // Four characters at a time while all four are printable: one compare for the four, then each
  // cell put together from the character, the foreground and the rest of the pen.
  const __m128i low = _mm_set1_epi32(0x1F), high = _mm_set1_epi32(0x7F);
  const __m128i fgs = _mm_set1_epi32(static_cast<int>(pen.Fg));
  const __m128i rests = _mm_set1_epi64x(static_cast<long long>(rest));
  for (; n + 4 <= count; n += 4, to += 4 * sizeof(TCell)) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + n));
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi32(chars, low), _mm_cmplt_epi32(chars, high));
    if (_mm_movemask_epi8(printable) != 0xFFFF) break;
    const __m128i first = _mm_unpacklo_epi32(chars, fgs), second = _mm_unpackhi_epi32(chars, fgs);
    auto* cells = reinterpret_cast<__m128i*>(to);
    _mm_storeu_si128(cells, _mm_unpacklo_epi64(first, rests));
    _mm_storeu_si128(cells + 1, _mm_unpackhi_epi64(first, rests));
    _mm_storeu_si128(cells + 2, _mm_unpacklo_epi64(second, rests));
    _mm_storeu_si128(cells + 3, _mm_unpackhi_epi64(second, rests));
  }
#endif
  for (; n < count; ++n, to += sizeof(TCell)) {
    const char32_t c = text[n];
    if (c - 0x20 >= 0x5F) break;
    const uint64_t first = fg | c;
    std::memcpy(to, &first, sizeof first);
    std::memcpy(to + 8, &rest, sizeof rest);
  }
  return n;
}

}  // namespace

TAnsiTerminal::TAnsiTerminal(THostDecoder& decoder, int cols, int rows)
    : Decoder(decoder), Parser(*this), Main(cols, rows), Alternate(cols, rows) {
  Reset();
}

void TAnsiTerminal::Receive(std::string_view bytes) {
  Decoded.clear();
  Decoder.Decode(bytes, Decoded);
  Parser.Feed(Decoded.data(), Decoded.size());
}

void TAnsiTerminal::ReceiveText(std::u32string_view text) { Parser.Feed(text.data(), text.size()); }

void TAnsiTerminal::Reset() {
  Modes = TAnsiModes{};
  Pen = TCellAttrs{};
  Main.EraseRows(0, Main.Rows() - 1, Blank());
  Alternate.EraseRows(0, Alternate.Rows() - 1, Blank());
  Row = Col = 0;
  WrapDue = false;
  Top = 0;
  Bottom = Main.Rows() - 1;
  LineDrawing = {};
  Shift = 0;
  Saved = {};
  TabStops.assign(static_cast<size_t>(Main.Cols()), false);
  for (size_t c = 0; c < TabStops.size(); c += 8) TabStops[c] = true;
  LastPrinted = 0;
  Parser.Reset();
}

void TAnsiTerminal::SoftReset() {
  Modes.Insert = Modes.Origin = Modes.CursorKeysApplication = Modes.KeypadApplication = false;
  Modes.AutoWrap = Modes.CursorVisible = true;
  Top = 0;
  Bottom = Rows() - 1;
  Pen = TCellAttrs{};
  LineDrawing = {};
  Shift = 0;
  Saved[Modes.AlternateScreen] = {};
  WrapDue = false;
}

void TAnsiTerminal::Resize(int cols, int rows) {
  cols = std::max(cols, 1);
  rows = std::max(rows, 1);
  // Rows taken away go from below the cursor first, then from the top, so the cursor's line stays.
  const int remove = std::max(Rows() - rows, 0);
  const int below = Rows() - 1 - Row;
  const int dropTop = std::max(remove - below, 0);
  Main.Resize(cols, rows, dropTop, Blank());
  Alternate.Resize(cols, rows, dropTop, Blank());
  Row = std::clamp(Row - dropTop, 0, rows - 1);
  Col = std::min(Col, cols - 1);
  WrapDue = false;
  Top = 0;
  Bottom = rows - 1;
  const size_t oldCols = TabStops.size();
  TabStops.resize(static_cast<size_t>(cols), false);
  for (size_t c = oldCols; c < TabStops.size(); ++c) TabStops[c] = c % 8 == 0;
}

// --- printing ---

void TAnsiTerminal::Print(const char32_t* run, size_t count) {
  size_t at = 0;
  while (at < count) {
    if (run[at] < 0x7F && !LineDrawing[static_cast<size_t>(Shift)] && !Modes.Insert) {
      at += PrintAsciiPrefix(run + at, count - at);
      continue;
    }
    if (run[at] >= 0xA0 && !Modes.Insert) {
      at += PrintNonAsciiPrefix(run + at, count - at);
      continue;
    }
    char32_t c = run[at++];
    if (LineDrawing[static_cast<size_t>(Shift)] && c >= 0x5F && c <= 0x7E) c = kDecGraphics[c - 0x5F];
    const int width = c < 0x7F ? 1 : CharWidth(c);
    if (width == 0) continue;  // combining marks and zero-width characters are not kept
    PrintOne(c, width);
  }
}

// Text to draw, ASCII and the rest in turn, each written by its own fast path, to the first control.
size_t TAnsiTerminal::PrintPrefix(const char32_t* text, size_t count) {
  if (Modes.Insert) return IAnsiActions::PrintPrefix(text, count);
  size_t done = 0;
  while (done < count) {
    const char32_t c = text[done];
    if (c >= 0xA0)
      done += PrintNonAsciiPrefix(text + done, count - done);
    else if (c - 0x20 < 0x5F)
      done += PrintAsciiPrefix(text + done, count - done);
    else
      break;
  }
  return done;
}

// The fast path: printable ASCII written straight into the row, scanned as it is written.
size_t TAnsiTerminal::PrintAsciiPrefix(const char32_t* text, size_t count) {
  if (LineDrawing[static_cast<size_t>(Shift)] || Modes.Insert)
    return IAnsiActions::PrintAsciiPrefix(text, count);
  TCellScreen& screen = Current();
  const int cols = screen.Cols();
  const TCell pen{0, Pen.Fg, Pen.Bg, Pen.Flags, TCellWidth::Narrow};
  size_t done = 0;
  while (done < count && text[done] - 0x20 < 0x5F) {
    if (WrapDue) WrapLine();
    TCell* cells = screen.MutableRow(Row);
    if (cells[Col].Width == TCellWidth::WideRight) cells[Col - 1] = TCell::Blank(cells[Col - 1].Attrs());
    const size_t room = std::min(count - done, static_cast<size_t>(cols - Col));
    const size_t n = WriteAsciiRun(cells + Col, text + done, room, pen);
    const int end = Col + static_cast<int>(n);  // past the last cell written
    // A wide character whose left half was written over loses its right half too.
    if (end < cols && cells[end].Width == TCellWidth::WideRight)
      cells[end] = TCell::Blank(cells[end].Attrs());
    screen.Touch(Row);
    done += n;
    LastPrinted = text[done - 1];
    if (end < cols) {
      Col = end;
    } else if (Modes.AutoWrap) {
      Col = cols - 1;
      WrapDue = true;
    } else {
      // Without autowrap the rest of the ASCII lands on the last column, the final one staying.
      Col = cols - 1;
      while (done < count && text[done] - 0x20 < 0x5F) ++done;
      cells[Col].Ch = LastPrinted = text[done - 1];
    }
  }
  return done;
}

// Chinese text's path: the characters past ASCII at the start of text, and the ASCII among them,
// written straight into the row as PrintOne would write them one by one, with the width from the flat table
// and the row's damage marked once for each row written.
size_t TAnsiTerminal::PrintNonAsciiPrefix(const char32_t* text, size_t count) {
  TCellScreen& screen = Current();
  const int cols = screen.Cols();
  const uint64_t fg = uint64_t{Pen.Fg} << 32;  // a cell's first word without its character
  uint64_t restNarrow, restWide, restRight;    // its second word for each width
  const auto rest = [&](TCellWidth width, uint64_t& word) {
    const TCell cell{0, Pen.Fg, Pen.Bg, Pen.Flags, width};
    std::memcpy(&word, reinterpret_cast<const char*>(&cell) + 8, sizeof word);
  };
  rest(TCellWidth::Narrow, restNarrow);
  rest(TCellWidth::Wide, restWide);
  rest(TCellWidth::WideRight, restRight);
  // The cursor kept in locals through the loop: the cell stores could alias the members.
  const bool autoWrap = Modes.AutoWrap;
  int col = Col;
  bool wrapDue = WrapDue;
  char32_t last = LastPrinted;
  TCell* cells = screen.MutableRow(Row);
  bool written = false;  // whether the row of cells has been written to, for its damage
  const auto nextLine = [&] {
    if (written) screen.Touch(Row);
    written = wrapDue = false;
    WrapLine();
    col = 0;
    cells = screen.MutableRow(Row);
  };
  // ASCII between the Chinese is written here too, unless the DEC graphics set draws it: a line of
  // mixed text would otherwise change paths at every word.
  const bool withAscii = !LineDrawing[static_cast<size_t>(Shift)];
  size_t done = 0;
  for (; done < count; ++done) {
    const char32_t c = text[done];
    const bool ascii = c - 0x20 < 0x5F;
    if (c < 0xA0 && !(ascii && withAscii)) break;
    const int width = ascii ? 1 : CharWidth(c);
    if (width == 0) continue;  // combining marks and zero-width characters are not kept
    if (wrapDue) nextLine();
    if (width == 2 && col + 1 >= cols) {
      if (!autoWrap || cols < 2) continue;  // a wide character with no room is not drawn
      nextLine();
    }
    // Halves of wide characters written over lose their other halves.
    if (cells[col].Width == TCellWidth::WideRight) cells[col - 1] = TCell::Blank(cells[col - 1].Attrs());
    const int end = col + width;
    if (cells[end - 1].Width == TCellWidth::Wide) cells[end] = TCell::Blank(cells[end].Attrs());
    // Each cell as two whole words, as WriteAsciiRun writes them: no partial stores to merge.
    auto* to = reinterpret_cast<char*>(cells + col);
    const uint64_t first = fg | c;
    std::memcpy(to, &first, sizeof first);
    if (width == 2) {
      std::memcpy(to + 8, &restWide, sizeof restWide);
      std::memcpy(to + 16, &fg, sizeof fg);
      std::memcpy(to + 24, &restRight, sizeof restRight);
    } else {
      std::memcpy(to + 8, &restNarrow, sizeof restNarrow);
    }
    written = true;
    last = c;
    col = end;
    if (col >= cols) {
      col = cols - 1;
      wrapDue = autoWrap;
    }
  }
  if (written) screen.Touch(Row);
  Col = col;
  WrapDue = wrapDue;
  LastPrinted = last;
  return done;
}

void TAnsiTerminal::PrintOne(char32_t c, int width) {
  TCellScreen& screen = Current();
  const int cols = screen.Cols();
  if (WrapDue) WrapLine();
  if (width == 2 && Col + 1 >= cols) {
    // A wide character that does not fit at the last column: on the next line, or not at all.
    if (!Modes.AutoWrap || cols < 2) return;
    WrapLine();
  }
  if (Modes.Insert) screen.InsertCells(Row, Col, width, Blank());
  screen.Put(Row, Col,
             TCell{c, Pen.Fg, Pen.Bg, Pen.Flags, width == 2 ? TCellWidth::Wide : TCellWidth::Narrow});
  LastPrinted = c;
  Col += width;
  if (Col >= cols) {
    Col = cols - 1;
    WrapDue = Modes.AutoWrap;
  }
}

void TAnsiTerminal::WrapLine() {
  WrapDue = false;
  Col = 0;
  if (Row == Bottom)
    Current().ScrollUp(Top, Bottom, 1, Blank());
  else if (Row < Rows() - 1)
    ++Row;
}

// --- cursor and lines ---

void TAnsiTerminal::LineFeed() {
  WrapDue = false;
  if (Row == Bottom)
    Current().ScrollUp(Top, Bottom, 1, Blank());
  else if (Row < Rows() - 1)
    ++Row;
}

void TAnsiTerminal::ReverseIndex() {
  WrapDue = false;
  if (Row == Top)
    Current().ScrollDown(Top, Bottom, 1, Blank());
  else if (Row > 0)
    --Row;
}

void TAnsiTerminal::MoveTo(int row, int col) {
  Row = std::clamp(row, 0, Rows() - 1);
  Col = std::clamp(col, 0, Cols() - 1);
  WrapDue = false;
}

void TAnsiTerminal::MoveToOrigin(int row, int col) {
  if (Modes.Origin) row = std::clamp(row + Top, Top, Bottom);
  MoveTo(row, col);
}

void TAnsiTerminal::MoveUp(int n) {
  const int limit = Row >= Top ? Top : 0;
  MoveTo(std::max(Row - n, limit), Col);
}

void TAnsiTerminal::MoveDown(int n) {
  const int limit = Row <= Bottom ? Bottom : Rows() - 1;
  MoveTo(std::min(Row + n, limit), Col);
}

void TAnsiTerminal::Tab(int n) {
  int col = Col;
  while (n-- > 0 && col < Cols() - 1) {
    ++col;
    while (col < Cols() - 1 && !TabStops[static_cast<size_t>(col)]) ++col;
  }
  MoveTo(Row, col);
}

void TAnsiTerminal::BackTab(int n) {
  int col = Col;
  while (n-- > 0 && col > 0) {
    --col;
    while (col > 0 && !TabStops[static_cast<size_t>(col)]) --col;
  }
  MoveTo(Row, col);
}

void TAnsiTerminal::EraseDisplay(int how) {
  TCellScreen& screen = Current();
  if (how == 0) {
    EraseLine(0);
    if (Row + 1 < Rows()) screen.EraseRows(Row + 1, Rows() - 1, Blank());
  } else if (how == 1) {
    EraseLine(1);
    if (Row > 0) screen.EraseRows(0, Row - 1, Blank());
  } else if (how == 2) {
    screen.EraseRows(0, Rows() - 1, Blank());
  }
  // 3 (the saved lines) is the history's, which the window owns.
}

void TAnsiTerminal::EraseLine(int how) {
  TCellScreen& screen = Current();
  WrapDue = false;
  if (how == 0)
    screen.Erase(Row, Col, Cols(), Blank());
  else if (how == 1)
    screen.Erase(Row, 0, Col + 1, Blank());
  else if (how == 2)
    screen.Erase(Row, 0, Cols(), Blank());
}

void TAnsiTerminal::InsertLines(int n) {
  if (Row < Top || Row > Bottom) return;
  Current().ScrollDown(Row, Bottom, n, Blank());
  MoveTo(Row, 0);
}

void TAnsiTerminal::DeleteLines(int n) {
  if (Row < Top || Row > Bottom) return;
  Current().ScrollUp(Row, Bottom, n, Blank());
  MoveTo(Row, 0);
}

void TAnsiTerminal::SetMargins(const TAnsiSequence& seq) {
  const int top = static_cast<int>(seq.AtLeastOne(0));
  int bottom = static_cast<int>(seq.Param(1, 0));
  if (bottom == 0 || bottom > Rows()) bottom = Rows();
  if (top >= bottom) return;
  Top = top - 1;
  Bottom = bottom - 1;
  MoveToOrigin(0, 0);
}

void TAnsiTerminal::SaveCursor() {
  Saved[Modes.AlternateScreen] = {Row, Col, WrapDue, Pen, Modes.Origin, LineDrawing, Shift};
}

void TAnsiTerminal::RestoreCursor() {
  const TSavedCursor& saved = Saved[Modes.AlternateScreen];
  Pen = saved.Pen;
  Modes.Origin = saved.Origin;
  LineDrawing = saved.LineDrawing;
  Shift = saved.Shift;
  // As xterm: under DECOM the row comes back inside the scrolling region.
  MoveTo(Modes.Origin ? std::clamp(saved.Row, Top, Bottom) : saved.Row, saved.Col);
  WrapDue = saved.WrapPending && Modes.AutoWrap && Col == Cols() - 1;
}

void TAnsiTerminal::EnterAlternate(bool clear) {
  if (Modes.AlternateScreen) return;
  Modes.AlternateScreen = true;
  if (clear) Alternate.EraseRows(0, Rows() - 1, Blank());
  Alternate.TouchRows(0, Rows() - 1);
}

void TAnsiTerminal::LeaveAlternate(bool clear) {
  if (!Modes.AlternateScreen) return;
  if (clear) Alternate.EraseRows(0, Rows() - 1, Blank());
  Modes.AlternateScreen = false;
  Main.TouchRows(0, Rows() - 1);
}

// --- controls and sequences ---

void TAnsiTerminal::Execute(char32_t control) {
  switch (control) {
    case 0x07:
      if (Bell) Bell();
      break;
    case 0x08: MoveTo(Row, Col - 1); break;
    case 0x09: Tab(1); break;
    case 0x0A:
    case 0x0B:
    case 0x0C:
      LineFeed();
      if (Modes.NewLine) CarriageReturn();
      break;
    case 0x0D: CarriageReturn(); break;
    case 0x0E: Shift = 1; break;
    case 0x0F: Shift = 0; break;
    case 0x84: LineFeed(); break;                                 // IND
    case 0x85: LineFeed(), CarriageReturn(); break;               // NEL
    case 0x88: TabStops[static_cast<size_t>(Col)] = true; break;  // HTS
    case 0x8D: ReverseIndex(); break;                             // RI
    default: break;  // NUL, ENQ (no answer-back) and the rest do nothing
  }
}

void TAnsiTerminal::EscDispatch(const TAnsiSequence& seq, char32_t final) {
  const char intermediate = seq.Intermediate();
  if (seq.IntermediateCount == 0) {
    switch (final) {
      case '7': SaveCursor(); break;
      case '8': RestoreCursor(); break;
      case 'D': Execute(0x84); break;
      case 'E': Execute(0x85); break;
      case 'H': Execute(0x88); break;
      case 'M': Execute(0x8D); break;
      case 'c': Reset(); break;
      case '=': Modes.KeypadApplication = true; break;
      case '>': Modes.KeypadApplication = false; break;
      default: break;
    }
  } else if (intermediate == '(' || intermediate == ')') {
    const size_t set = intermediate == '(' ? 0 : 1;
    if (final == '0') LineDrawing[set] = true;
    if (final == 'B') LineDrawing[set] = false;
  } else if (intermediate == '#' && final == '8') {
    // DECALN: the screen filled with E, for aligning a monitor.
    Top = 0;
    Bottom = Rows() - 1;
    TCellScreen& screen = Current();
    for (int r = 0; r < Rows(); ++r) screen.EraseRows(r, r, TCell{U'E'});
    MoveTo(0, 0);
  }
}

void TAnsiTerminal::CsiDispatch(const TAnsiSequence& seq, char32_t final) {
  const int n = static_cast<int>(seq.AtLeastOne(0));
  TCellScreen& screen = Current();
  if (seq.Private == '?') {
    switch (final) {
      case 'h': SetModes(seq, true); break;
      case 'l': SetModes(seq, false); break;
      case 'J': EraseDisplay(static_cast<int>(seq.Param(0, 0))); break;  // DECSED: nothing is protected
      case 'K': EraseLine(static_cast<int>(seq.Param(0, 0))); break;
      case 'n':
        if (seq.Param(0, 0) == 6) {
          char answer[48];
          const int row = Modes.Origin ? Row - Top : Row;
          std::snprintf(answer, sizeof answer, "\x1b[?%d;%d;1R", row + 1, Col + 1);
          Reply(answer);
        }
        break;
      default: break;
    }
    return;
  }
  if (seq.Private == '>') {
    if (final == 'c' && seq.Param(0, 0) == 0 && seq.IntermediateCount == 0) Reply(kSecondaryAttributes);
    return;
  }
  if (seq.Private != 0) return;
  if (seq.IntermediateCount != 0) {
    if (seq.Intermediate() == '!' && final == 'p') SoftReset();
    return;
  }
  switch (final) {
    case '@':
      WrapDue = false;
      screen.InsertCells(Row, Col, n, Blank());
      break;
    case 'A': MoveUp(n); break;
    case 'B':
    case 'e': MoveDown(n); break;
    case 'C':
    case 'a': MoveTo(Row, Col + n); break;
    case 'D': MoveTo(Row, Col - n); break;
    case 'E': MoveDown(n), CarriageReturn(); break;
    case 'F': MoveUp(n), CarriageReturn(); break;
    case 'G':
    case '`': MoveTo(Row, n - 1); break;
    case 'H':
    case 'f':
      MoveToOrigin(static_cast<int>(seq.AtLeastOne(0)) - 1, static_cast<int>(seq.AtLeastOne(1)) - 1);
      break;
    case 'I': Tab(n); break;
    case 'J': EraseDisplay(static_cast<int>(seq.Param(0, 0))); break;
    case 'K': EraseLine(static_cast<int>(seq.Param(0, 0))); break;
    case 'L': InsertLines(n); break;
    case 'M': DeleteLines(n); break;
    case 'P':
      WrapDue = false;
      screen.DeleteCells(Row, Col, n, Blank());
      break;
    case 'S':
      if (seq.Count <= 1) screen.ScrollUp(Top, Bottom, n, Blank());
      break;
    case 'T':
      if (seq.Count <= 1) screen.ScrollDown(Top, Bottom, n, Blank());  // more: mouse highlighting
      break;
    case 'X':
      WrapDue = false;
      screen.Erase(Row, Col, Col + n, Blank());
      break;
    case 'Z': BackTab(n); break;
    case 'b':
      if (LastPrinted != 0) {
        const int width = LastPrinted < 0x7F ? 1 : CharWidth(LastPrinted);
        const int times = std::min(n, Cols() * Rows());
        for (int i = 0; i < times; ++i) PrintOne(LastPrinted, width);
      }
      break;
    case 'c':
      if (seq.Param(0, 0) == 0) Reply(kPrimaryAttributes);
      break;
    case 'd': MoveToOrigin(n - 1, Col); break;
    case 'g':
      if (seq.Param(0, 0) == 0) TabStops[static_cast<size_t>(Col)] = false;
      if (seq.Param(0, 0) == 3) std::fill(TabStops.begin(), TabStops.end(), false);
      break;
    case 'h':
    case 'l':
      for (int i = 0; i < seq.Count; ++i) {
        const uint32_t mode = seq.Param(i, 0);
        if (mode == 4) Modes.Insert = final == 'h';
        if (mode == 20) Modes.NewLine = final == 'h';
      }
      break;
    case 'm': ApplySgr(seq, Pen); break;
    case 'n':
      if (seq.Param(0, 0) == 5) Reply(kStatusOk);
      if (seq.Param(0, 0) == 6) {
        char answer[48];
        const int row = Modes.Origin ? Row - Top : Row;
        std::snprintf(answer, sizeof answer, "\x1b[%d;%dR", row + 1, Col + 1);
        Reply(answer);
      }
      break;
    case 'r': SetMargins(seq); break;
    case 's': SaveCursor(); break;
    case 'u': RestoreCursor(); break;
    default: break;
  }
}

void TAnsiTerminal::SetModes(const TAnsiSequence& seq, bool on) {
  for (int i = 0; i < seq.Count; ++i) SetDecMode(seq.Param(i, 0), on);
}

void TAnsiTerminal::SetDecMode(uint32_t mode, bool on) {
  switch (mode) {
    case 1: Modes.CursorKeysApplication = on; break;
    case 6:
      Modes.Origin = on;
      MoveToOrigin(0, 0);
      break;
    case 7:
      Modes.AutoWrap = on;
      if (!on) WrapDue = false;
      break;
    case 25: Modes.CursorVisible = on; break;
    case 47: on ? EnterAlternate(false) : LeaveAlternate(false); break;
    case 1047: on ? EnterAlternate(false) : LeaveAlternate(true); break;
    case 1048: on ? SaveCursor() : RestoreCursor(); break;
    case 1049:  // as xterm: the cursor saved and restored whichever screen is on show
      if (on) {
        SaveCursor();
        EnterAlternate(true);
      } else {
        LeaveAlternate(false);
        RestoreCursor();
      }
      break;
    case 2004: Modes.BracketedPaste = on; break;
    default: break;
  }
}

}  // namespace tavlin

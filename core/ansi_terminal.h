#pragma once
// The ANSI emulation: what a remote program expects of TERM=xterm-256color, vt100 or linux, over a
// screen of cells of any size. Bytes come in through the port's host decoder; the screen, its
// damage, the cursor and the modes the keys and the paste need are read back. Answers to the host's
// queries (DA1, DA2, DSR) go out through the answer callback; nothing the host wrote is ever sent
// back.

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ansi_parser.h"
#include "core/cell_screen.h"
#include "core/host_decoder.h"

namespace tavlin {

// The modes a host sets that others read: the key encoder, the paste, the caret.
struct TAnsiModes {
  bool CursorKeysApplication = false;  // DECCKM
  bool KeypadApplication = false;      // DECKPAM / DECKPNM
  bool BracketedPaste = false;         // 2004
  bool CursorVisible = true;           // DECTCEM
  bool AutoWrap = true;                // DECAWM
  bool Origin = false;                 // DECOM
  bool Insert = false;                 // IRM
  bool NewLine = false;                // LNM: LF, VT and FF also return the carriage
  bool AlternateScreen = false;        // 47, 1047, 1049
};

class TAnsiTerminal : private IAnsiActions {
 public:
  using TAnswer = std::function<void(std::string_view)>;
  using TBell = std::function<void()>;

  static constexpr int DefaultCols = 80;
  static constexpr int DefaultRows = 24;

  // Decoder must outlive the terminal; it turns the port's bytes into code points.
  explicit TAnsiTerminal(THostDecoder& decoder, int cols = DefaultCols, int rows = DefaultRows);

  // The host's bytes, as read from the port.
  void Receive(std::string_view bytes);
  // Code points already decoded (the decoder's output): the same path without the decoder.
  void ReceiveText(std::u32string_view text);

  void SetAnswer(TAnswer answer) { Answer = std::move(answer); }
  void SetBell(TBell bell) { Bell = std::move(bell); }
  // Lines scrolled off the top of the main screen (never the alternate one), for the history.
  void SetScrolledOff(TCellScreen::TScrolledOff callback) { Main.SetScrolledOff(std::move(callback)); }

  // The screen on show (the main or the alternate one) with its damage.
  const TCellScreen& Screen() const { return Modes.AlternateScreen ? Alternate : Main; }
  void ClearDamage() { Current().ClearDamage(); }
  int Cols() const { return Main.Cols(); }
  int Rows() const { return Main.Rows(); }
  int CursorRow() const { return Row; }
  int CursorCol() const { return Col; }
  // The last column written with autowrap on: the next character goes to the next line first.
  bool WrapPending() const { return WrapDue; }
  const TAnsiModes& GetModes() const { return Modes; }

  // Rows and columns cut or padded (no reflow, as xterm); the cursor's line stays on the screen.
  void Resize(int cols, int rows);
  // As RIS: everything as at start, the size kept.
  void Reset();

 private:
  struct TSavedCursor {
    int Row = 0;
    int Col = 0;
    bool WrapPending = false;
    TCellAttrs Pen;
    bool Origin = false;
    std::array<bool, 2> LineDrawing{};
    int Shift = 0;
  };

  void Print(const char32_t* run, size_t count) override;
  size_t PrintAsciiPrefix(const char32_t* text, size_t count) override;
  size_t PrintPrefix(const char32_t* text, size_t count) override;
  void Execute(char32_t control) override;
  void EscDispatch(const TAnsiSequence& seq, char32_t final) override;
  void CsiDispatch(const TAnsiSequence& seq, char32_t final) override;

  TCellScreen& Current() { return Modes.AlternateScreen ? Alternate : Main; }
  TCell Blank() const { return TCell::Blank(Pen); }
  size_t PrintNonAsciiPrefix(const char32_t* text, size_t count);
  void PrintOne(char32_t c, int width);
  void WrapLine();
  void LineFeed();
  void ReverseIndex();
  void CarriageReturn() { Col = 0, WrapDue = false; }
  void MoveTo(int row, int col);        // screen coordinates, clamped
  void MoveToOrigin(int row, int col);  // row relative to the region under DECOM
  void MoveUp(int n);
  void MoveDown(int n);
  void Tab(int n);
  void BackTab(int n);
  void EraseDisplay(int how);
  void EraseLine(int how);
  void InsertLines(int n);
  void DeleteLines(int n);
  void SetMargins(const TAnsiSequence& seq);
  void SetModes(const TAnsiSequence& seq, bool on);
  void SetDecMode(uint32_t mode, bool on);
  void SaveCursor();
  void RestoreCursor();
  void EnterAlternate(bool clear);
  void LeaveAlternate(bool clear);
  void SoftReset();
  void Reply(std::string_view answer) {
    if (Answer) Answer(answer);
  }

  THostDecoder& Decoder;
  TAnsiParser Parser;
  TCellScreen Main;
  TCellScreen Alternate;
  std::u32string Decoded;  // the decoder's output for one Receive, kept for its capacity
  TAnswer Answer;
  TBell Bell;

  TAnsiModes Modes;
  int Row = 0;
  int Col = 0;
  bool WrapDue = false;  // a character at the last column: the next one wraps first
  int Top = 0;           // scrolling region, inclusive
  int Bottom = 0;
  TCellAttrs Pen;
  std::array<bool, 2> LineDrawing{};  // G0, G1 designated as the DEC special graphics set
  int Shift = 0;                      // 0: G0 in GL (SI), 1: G1 (SO)
  std::array<TSavedCursor, 2> Saved;  // one for each screen, as xterm keeps them
  std::vector<bool> TabStops;
  char32_t LastPrinted = 0;  // for REP
};

}  // namespace tavlin

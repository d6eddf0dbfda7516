#include "core/escape_interpreter.h"

#include <algorithm>

namespace tavlin {

namespace {

constexpr Byte kEscape = 27;
constexpr Byte kReturn = 13;
constexpr size_t kMaxDigits = 255;
constexpr int kMaxParam = 32767;  // a longer number counts as the largest 16-bit value

bool IsDigit(Byte ch) { return ch >= '0' && ch <= '9'; }
bool IsLetter(Byte ch) { return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'); }

int16_t ClampRow(int row) { return static_cast<int16_t>(std::clamp(row, 1, ScreenRows)); }
int16_t ClampCol(int col) { return static_cast<int16_t>(std::clamp(col, 0, ScreenCols)); }

}  // namespace

TEscapeInterpreter::TEscapeInterpreter(TScreenLines& lines, TTermRequests& window, TTermModes& modes)
    : Lines(lines), Window(window), Modes(modes) {
  // Room for the longest parameter up front, so gathering digits never allocates.
  CsiDigits.reserve(kMaxDigits);
}

void TEscapeInterpreter::ReceiveBytes(const Byte* bytes, size_t count) {
  const Byte* const end = bytes + count;
  bool cursorAsked = false;  // text or a CR was applied since the window last heard of the cursor
  while (bytes != end) {
    if (!(InCsi | EscSeen)) {
      // A control byte starts no run: asked only for text, the buffer is asked once a line, not
      // three times (the text, its CR, its LF).
      if (IsPrintable(*bytes)) {
        const size_t run = Lines.StorePrintableRun(bytes, static_cast<size_t>(end - bytes));
        if (run != 0) {
          bytes += run;
          cursorAsked = true;
          continue;
        }
      } else if (*bytes == kReturn) {
        // What ReceiveByte does with it outside a sequence; the row stays, so it joins the run.
        Lines.CarriageReturn();
        ++bytes;
        cursorAsked = true;
        continue;
      }
    }
    // Not part of a run: the window hears of the run first, then the byte goes as ReceiveByte's.
    if (cursorAsked) {
      CursorLineChanged();
      cursorAsked = false;
    }
    Dispatch(*bytes++);
  }
  if (cursorAsked) CursorLineChanged();
}

void TEscapeInterpreter::Dispatch(Byte ch) {
  if (InCsi) {
    InterpretCsi(ch);
  } else if (ch == kEscape) {
    EscSeen = true;
  } else if (ch == '[') {
    if (EscSeen)
      InCsi = true;
    else
      DisplayChar(ch);
  } else if (ch == 'M') {
    DisplayChar(EscSeen ? kReturn : ch);
  } else {
    DisplayChar(ch);
  }
  if (EscSeen && ch != kEscape) EscSeen = false;
}

void TEscapeInterpreter::DisplayChar(Byte ch) {
  if (ch == 0) return;
  if (Lines.PutChar(ch)) Window.ScrollScreenUp();
  CursorLineChanged();
}

int16_t TEscapeInterpreter::ConvertDigits(int16_t& field) {
  if (CsiDigits.empty()) {
    field = 1;
    return field;
  }
  int value = 0;
  for (char digit : CsiDigits) {
    value = value * 10 + (digit - '0');
    if (value > kMaxParam) {
      value = kMaxParam;
      break;
    }
  }
  field = static_cast<int16_t>(value);
  return field;
}

void TEscapeInterpreter::InterpretCsi(Byte ch) {
  switch (ch) {
    case ';': ConvertDigits(CsiParam1); break;
    case 'H':
    case 'f':
      if (CsiParam1 == NoParam) {
        Lines.CurCol = 0;
        Lines.CurRow = 1;
      } else {
        ConvertDigits(CsiParam2);
        Lines.CurCol = ClampCol(CsiParam2 - 1);
        Lines.CurRow = ClampRow(CsiParam1);
      }
      Lines.TrimCursorLine(false);
      break;
    case 'A': Lines.CurRow = ClampRow(Lines.CurRow - ConvertDigits(CsiParam1)); break;
    case 'B': Lines.CurRow = ClampRow(Lines.CurRow + ConvertDigits(CsiParam1)); break;
    case 'C': Lines.CurCol = ClampCol(Lines.CurCol + ConvertDigits(CsiParam1)); break;
    case 'D': Lines.CurCol = ClampCol(Lines.CurCol - ConvertDigits(CsiParam1)); break;
    case 'J': {
      const int16_t v = ConvertDigits(CsiParam1);
      if (v == 1 || v == 2) {
        if (v == 1)
          Lines.EraseBelow();
        else
          Lines.EraseAll();
        Window.RepaintErased();
      }
      break;
    }
    case 'K': Lines.TrimCursorLine(true); break;
    case 'h':
      if (ConvertDigits(CsiParam1) == 7) Modes.AutoWrap = true;
      break;
    case 'l':
      if (ConvertDigits(CsiParam1) == 7) Modes.AutoWrap = false;
      break;
    case 'm': Lines.SetRendition(ConvertDigits(CsiParam1)); break;
    default:
      if (IsDigit(ch) && CsiDigits.size() < kMaxDigits) CsiDigits.push_back(static_cast<char>(ch));
      break;
  }

  if (IsLetter(ch)) {
    CursorLineChanged();
    InCsi = false;
  }
  if (!IsDigit(ch)) {
    CsiDigits.clear();
    if (ch != ';') CsiParam1 = NoParam;
  }
}

}  // namespace tavlin

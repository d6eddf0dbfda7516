#pragma once
// The mouse's selection and Copy (command 117) as a piece the window holds: where the selection lies
// (TSelection) over the rows of the terminal in use, drawn again as it moves, gone once the host
// changes a line of it, X's PRIMARY set when the button is let go, and its text in UTF-8 (today's
// rows with HZ decoded as the screen shows it in HZ on, the ANSI emulation's cells never half a
// wide character). The input turns the pointer's messages into its calls.
#include <optional>
#include <string>
#include <vector>

#include "app/selection.h"
#include "app/session.h"
#include "app/term_view.h"
#include "core/term_modes.h"
#include "platform/clipboard.h"
#include "platform/text/display_text.h"
#include "platform/window_host.h"

namespace tavlin {

class TSelectionFeature {
 public:
  // clipboard may be null: nothing is copied then.
  TSelectionFeature(IWindowHost& host, TTermView& view, TSession& session, const TTermModes& modes,
                    IClipboard* clipboard);

  const TSelection& Selection() const { return Selecting; }
  bool Empty() const { return Selecting.Empty(); }

  // The left button pressed at a cell (unit: by characters, words or lines), the pointer dragged
  // with it down, and let go (PRIMARY then holds the text).
  void Press(TSelectPoint at, TSelectUnit unit);
  void Drag(TSelectPoint to);
  void Release(TSelectPoint to);
  // Copy: the text on the clipboard.
  void Copy();
  // The selection as Copy gives it: UTF-8, lines joined by "\n".
  std::string Text() const;

  // After a poll painted: the selection goes when the host wrote over a line of it or the screen
  // changed its size, and every row is drawn again.
  void ClearIfChanged();
  // The terminal in use was replaced: what was selected lay on the old one.
  void Reset();

 private:
  void Moved(const std::optional<TSelectRange>& before);
  std::vector<TDisplayCell> CellsOf(int row) const;

  IWindowHost& Host;
  TTermView& View;
  TSession& Session;
  const TTermModes& Modes;
  IClipboard* Clipboard;
  TDisplayText DisplayText;
  TSelection Selecting;
  bool ButtonDown = false;               // the left button is down on a selection
  std::vector<std::string> RowsAsShown;  // the selected rows' text when selected (TermRowText)
};

}  // namespace tavlin

// The mouse's selection, Copy (command 117) and Paste (118): the selection drawn inverted and gone
// once the host changes a line of it, PRIMARY set by selecting and pasted by the middle button,
// and a paste sent through the transmit queue as it makes room, one poll after another.
#include <algorithm>
#include <array>
#include <cstring>

#include "app/term_window.h"
#include "comm/port.h"
#include "core/cell_text.h"

namespace tavlin {

namespace {

// What a row shows, to tell whether the host wrote over a selection: today's row as its bytes, up to
// their terminator (what lies behind it is not shown); the ANSI emulation's as its characters and
// their widths (a change of colour alone leaves a selection).
std::string TermRowText(const TTermRow& row) {
  if (!row.HasCells()) return std::string(row.Bytes);
  std::string text;
  text.reserve(row.Cells.size() * 5);
  for (const TCell& cell : row.Cells) {
    text.append(reinterpret_cast<const char*>(&cell.Ch), sizeof cell.Ch);
    text += static_cast<char>(cell.Width);
  }
  return text;
}

}  // namespace

TInputTerminal TTermWindow::InputTerminal() {
  TInputTerminal target;
  if (!Session.HasTerminal()) return target;
  const TPortTerminal& kind = Session.TerminalKind();
  target.Encoding = kind.Encoding;
  target.Encoder = &Session.Encoder();
  target.BackspaceSendsBs = kind.BackspaceSendsBs;
  if (TCellTerminal* cell = Session.CellTerminal()) {
    const TAnsiModes& modes = cell->Emulation().GetModes();
    target.Emulation = TEmulation::Ansi;
    target.CursorKeysApplication = modes.CursorKeysApplication;
    target.KeypadApplication = modes.KeypadApplication;
    target.BracketedPaste = modes.BracketedPaste;
  }
  return target;
}

void TTermWindow::SelectionMoved(const std::optional<TSelectRange>& before) {
  const std::optional<TSelectRange>& now = Selection.Selected();
  SelectedLines.clear();
  if (now)
    for (int row = now->FirstRow; row <= now->LastRow; ++row)
      SelectedLines.push_back(TermRowText(Session.Terminal().Row(row)));
  // Only the rows whose selected columns changed are drawn again.
  bool any = false;
  for (int row = 0; row < Session.Terminal().Rows(); ++row) {
    const auto was = before ? before->ColumnsOn(row) : std::pair{0, 0};
    const auto is = now ? now->ColumnsOn(row) : std::pair{0, 0};
    if (was == is) continue;
    TermView.OweRow(row);
    any = true;
  }
  if (!any || !Host.HasWindow()) return;
  Host.InvalidateRect(nullptr, false);
  Host.UpdateWindow();
  TermView.PaintTaken();
}

void TTermWindow::ClearSelectionIfChanged() {
  const std::optional<TSelectRange> range = Selection.Selected();
  if (!range) return;
  const ITerminal& screen = Session.Terminal();
  // A screen resized under the selection has moved what it covered, too.
  bool changed = range->Cols != screen.Cols() || range->LastRow >= screen.Rows();
  for (int row = range->FirstRow; !changed && row <= range->LastRow; ++row)
    changed = SelectedLines[static_cast<std::size_t>(row - range->FirstRow)] != TermRowText(screen.Row(row));
  if (!changed) return;
  // The host wrote over it: the selection goes, and this paint draws every row, because a scroll
  // of the screen has moved the inverted pixels to rows above the selection's own.
  Selection.Clear();
  Selecting = false;
  SelectedLines.clear();
  TermView.OweAllRows();
}

void TTermWindow::WMLButtonDown(const TMessage& msg) {
  // The screen may have been resized since the last selection.
  if (Selection.Columns() != Session.Terminal().Cols()) Selection.SetCols(Session.Terminal().Cols());
  const auto before = Selection.Selected();
  Selection.Start(TermView.PointerCell(msg), HiWord(msg.WParam) == 3 ? TSelectUnit::Line : TSelectUnit::Char);
  Selecting = true;
  SelectionMoved(before);
}

void TTermWindow::WMLButtonDblClk(const TMessage& msg) {
  const auto before = Selection.Selected();
  Selection.Start(TermView.PointerCell(msg), TSelectUnit::Word);
  Selecting = true;
  SelectionMoved(before);
}

void TTermWindow::WMMouseMove(const TMessage& msg) {
  if (!Selecting) return;
  const auto before = Selection.Selected();
  Selection.Extend(TermView.PointerCell(msg));
  if (Selection.Selected() != before) SelectionMoved(before);
}

void TTermWindow::WMLButtonUp(const TMessage& msg) {
  if (!Selecting) return;
  WMMouseMove(msg);
  Selecting = false;
  // As X terminals do, what is selected is X's PRIMARY selection, for a middle click anywhere.
  if (!Clipboard || Selection.Empty()) return;
  // Blanks alone copy as nothing: the PRIMARY another program holds stays.
  if (const std::string text = SelectedText(); !text.empty())
    Clipboard->SetText(TClipboardKind::Primary, text);
}

void TTermWindow::WMMButtonDown(const TMessage&) {
  if (Clipboard) Paste(Clipboard->Text(TClipboardKind::Primary));
}

std::string TTermWindow::SelectedText() const {
  const std::optional<TSelectRange>& range = Selection.Selected();
  if (!range) return {};
  std::string text;
  for (int row = range->FirstRow; row <= range->LastRow; ++row) {
    const auto [from, to] = range->ColumnsOn(row);
    if (row > range->FirstRow) text += '\n';
    if (to > from) {
      const TTermRow line = Session.Terminal().Row(row);
      // Never half of a wide character: a range that cuts one takes it whole.
      text += line.HasCells() ? CellRowText(line.Cells, from, to)
                              : DisplayText.Utf8(RowText(row), Modes.HzDelimiters, from, to, line.Hz);
    }
  }
  return text;
}

void TTermWindow::CmCopy(const TMessage&) {
  if (!Clipboard || Selection.Empty()) return;
  if (const std::string text = SelectedText(); !text.empty())
    Clipboard->SetText(TClipboardKind::Clipboard, text);
}

void TTermWindow::CmPaste(const TMessage&) {
  if (Clipboard) Paste(Clipboard->Text(TClipboardKind::Clipboard));
}

void TTermWindow::Paste(std::string_view utf8) {
  if (!Session.Port().IsOpen() || utf8.empty()) return;
  // Not into a File dump's lines: the dump's loop lets the keys through, the paste waits its turn.
  if (DumpRunning) {
    Bell.MessageBeep(0);
    return;
  }
  const TPasteBytes encoded = KeysIn.EncodePaste(utf8);
  // A large paste may hold the line for minutes: the user says first whether it goes.
  if (encoded.Bytes.size() > PasteAskAbove &&
      Box.MessageBox(PasteQuestion(encoded.Bytes.size(),
                                   Session.Port().Comm().PortCondition(CommDeviceName(Settings)).Line),
                     "Paste", MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
    return;
  if (!Session.Port().IsOpen()) return;  // the port went while the box was open
  KeysIn.SendPaste(encoded);
  ShowPasteProgress();
}

void TTermWindow::CmStopPaste(const TMessage&) {
  if (!PasteInFlight()) return;
  // What the line has not taken yet goes too; what was typed meanwhile goes next.
  Session.Transmit().StopPaste();
  Status.ShowPaste({});
}

void TTermWindow::ShowPasteProgress() {
  const TTransmitQueue& queue = Session.Transmit();
  Status.ShowPaste(queue.PasteGoing() ? PasteProgressText(queue.PasteOut(), queue.PasteTotal())
                                      : std::string());
}

}  // namespace tavlin

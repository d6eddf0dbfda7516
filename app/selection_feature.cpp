#include "app/selection_feature.h"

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

// A row's bytes as the host sent them, up to their NUL.
const Byte* RowBytes(const TTermRow& row) { return reinterpret_cast<const Byte*>(row.Bytes.data()); }

}  // namespace

TSelectionFeature::TSelectionFeature(IWindowHost& host, TTermView& view, TSession& session,
                                     const TTermModes& modes, IClipboard* clipboard)
    : Host(host),
      View(view),
      Session(session),
      Modes(modes),
      Clipboard(clipboard),
      Selecting([this](int row) { return CellsOf(row); }) {}

std::vector<TDisplayCell> TSelectionFeature::CellsOf(int row) const {
  if (!Session.HasTerminal() || row < 0 || row >= Session.Terminal().Rows()) return {};
  const TTermRow line = Session.Terminal().Row(row);
  if (line.HasCells()) return DisplayCellsOf(line.Cells);
  return DisplayText.Cells(RowBytes(line), Modes.HzDelimiters, line.Hz);
}

void TSelectionFeature::Press(TSelectPoint at, TSelectUnit unit) {
  // The screen may have been resized since the last selection.
  if (Selecting.Columns() != Session.Terminal().Cols()) Selecting.SetCols(Session.Terminal().Cols());
  const auto before = Selecting.Selected();
  Selecting.Start(at, unit);
  ButtonDown = true;
  Moved(before);
}

void TSelectionFeature::Drag(TSelectPoint to) {
  if (!ButtonDown) return;
  const auto before = Selecting.Selected();
  Selecting.Extend(to);
  if (Selecting.Selected() != before) Moved(before);
}

void TSelectionFeature::Release(TSelectPoint to) {
  if (!ButtonDown) return;
  Drag(to);
  ButtonDown = false;
  // As X terminals do, what is selected is X's PRIMARY selection, for a middle click anywhere.
  if (!Clipboard || Selecting.Empty()) return;
  // Blanks alone copy as nothing: the PRIMARY another program holds stays.
  if (const std::string text = Text(); !text.empty()) Clipboard->SetText(TClipboardKind::Primary, text);
}

void TSelectionFeature::Copy() {
  if (!Clipboard || Selecting.Empty()) return;
  if (const std::string text = Text(); !text.empty()) Clipboard->SetText(TClipboardKind::Clipboard, text);
}

std::string TSelectionFeature::Text() const {
  const std::optional<TSelectRange>& range = Selecting.Selected();
  if (!range) return {};
  std::string text;
  for (int row = range->FirstRow; row <= range->LastRow; ++row) {
    const auto [from, to] = range->ColumnsOn(row);
    if (row > range->FirstRow) text += '\n';
    if (to <= from) continue;
    const TTermRow line = Session.Terminal().Row(row);
    // Never half of a wide character: a range that cuts one takes it whole.
    text += line.HasCells() ? CellRowText(line.Cells, from, to)
                            : DisplayText.Utf8(RowBytes(line), Modes.HzDelimiters, from, to, line.Hz);
  }
  return text;
}

void TSelectionFeature::Moved(const std::optional<TSelectRange>& before) {
  const std::optional<TSelectRange>& now = Selecting.Selected();
  RowsAsShown.clear();
  if (now)
    for (int row = now->FirstRow; row <= now->LastRow; ++row)
      RowsAsShown.push_back(TermRowText(Session.Terminal().Row(row)));
  // Only the rows whose selected columns changed are drawn again.
  bool any = false;
  for (int row = 0; row < Session.Terminal().Rows(); ++row) {
    const auto was = before ? before->ColumnsOn(row) : std::pair{0, 0};
    const auto is = now ? now->ColumnsOn(row) : std::pair{0, 0};
    if (was == is) continue;
    View.OweRow(row);
    any = true;
  }
  if (!any || !Host.HasWindow()) return;
  Host.InvalidateRect(nullptr, false);
  Host.UpdateWindow();
  View.PaintTaken();
}

void TSelectionFeature::ClearIfChanged() {
  const std::optional<TSelectRange> range = Selecting.Selected();
  if (!range) return;
  const ITerminal& screen = Session.Terminal();
  // A screen resized under the selection has moved what it covered, too.
  bool changed = range->Cols != screen.Cols() || range->LastRow >= screen.Rows();
  for (int row = range->FirstRow; !changed && row <= range->LastRow; ++row)
    changed = RowsAsShown[static_cast<std::size_t>(row - range->FirstRow)] != TermRowText(screen.Row(row));
  if (!changed) return;
  // The host wrote over it: the selection goes, and this paint draws every row, because a scroll
  // of the screen has moved the inverted pixels to rows above the selection's own.
  Selecting.Clear();
  ButtonDown = false;
  RowsAsShown.clear();
  View.OweAllRows();
}

void TSelectionFeature::Reset() {
  ButtonDown = false;
  RowsAsShown.clear();
  Selecting.SetCols(Session.HasTerminal() ? Session.Terminal().Cols() : ScreenCols);
}

}  // namespace tavlin

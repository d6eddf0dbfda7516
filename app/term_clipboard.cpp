// The mouse's selection, Copy (command 117) and Paste (118): the selection drawn inverted and gone
// once the host changes a line of it, PRIMARY set by selecting and pasted by the middle button,
// and a paste sent through the transmit queue as it makes room, one poll after another.
#include <algorithm>
#include <cstring>

#include "app/paste_text.h"
#include "app/term_window.h"
#include "comm/port.h"

namespace tavlin {

TSelectPoint TTermWindow::PointerCell(const TMessage& msg) const {
  const int x = PointerX(msg.LParam), y = PointerY(msg.LParam);
  const int width = std::max<int>(1, CharWidth), height = std::max<int>(1, CharHeight);
  // Pixels to the view's cells, then the view's place on the screen. A drag above the screen
  // reaches the start of the top row, one below it the end of the bottom row.
  const int row = (y < 0 ? -1 : y / height) + Scroller.YPos;
  if (row < 0) return {0, 0};
  if (row >= ScreenRows) return {ScreenRows - 1, 2 * ScreenCols};
  const int half = (x < 0 ? -1 : 2 * x / width) + 2 * Scroller.XPos;
  return {row, std::clamp(half, 0, 2 * ScreenCols)};
}

void TTermWindow::SelectionMoved(const std::optional<TSelectRange>& before) {
  const std::optional<TSelectRange>& now = Selection.Selected();
  SelectedLines.clear();
  if (now)
    for (int row = now->FirstRow; row <= now->LastRow; ++row) SelectedLines.push_back(Lines->At(row).Text());
  // Only the rows whose selected columns changed are drawn again.
  bool any = false;
  for (int row = 0; row < ScreenRows; ++row) {
    const auto was = before ? before->ColumnsOn(row) : std::pair{0, 0};
    const auto is = now ? now->ColumnsOn(row) : std::pair{0, 0};
    if (was == is) continue;
    Lines->At(row).Drawn = 0;
    any = true;
  }
  if (!any || !Host.HasWindow()) return;
  Host.InvalidateRect(nullptr, false);
  Host.UpdateWindow();
  Lines->MarkAllDrawn();
}

void TTermWindow::DrawSelection(IDeviceContext& dc, int16_t y, int row) {
  const std::optional<TSelectRange>& range = Selection.Selected();
  if (!range) return;
  const auto [from, to] = range->ColumnsOn(row);
  if (to > from) dc.InvertRect(TRect{from * CharWidth, y, to * CharWidth, y + CharHeight});
}

void TTermWindow::ClearSelectionIfChanged() {
  const std::optional<TSelectRange> range = Selection.Selected();
  if (!range) return;
  for (int row = range->FirstRow; row <= range->LastRow; ++row) {
    const auto& was = SelectedLines[static_cast<std::size_t>(row - range->FirstRow)];
    const Byte* is = Lines->At(row).Text().data();
    // The text and its terminator; what lies behind that is not shown.
    const std::size_t shown = strnlen(reinterpret_cast<const char*>(was.data()), ScreenCols) + 1;
    if (std::memcmp(was.data(), is, std::min<std::size_t>(shown, LineBytes)) == 0) continue;
    // The host wrote over it: the selection goes, and this paint draws every row, because a scroll
    // of the screen has moved the inverted pixels to rows above the selection's own.
    Selection.Clear();
    Selecting = false;
    SelectedLines.clear();
    Lines->MarkAllUndrawn();
    return;
  }
}

void TTermWindow::WMLButtonDown(const TMessage& msg) {
  const auto before = Selection.Selected();
  Selection.Start(PointerCell(msg), HiWord(msg.WParam) == 3 ? TSelectUnit::Line : TSelectUnit::Char);
  Selecting = true;
  SelectionMoved(before);
}

void TTermWindow::WMLButtonDblClk(const TMessage& msg) {
  const auto before = Selection.Selected();
  Selection.Start(PointerCell(msg), TSelectUnit::Word);
  Selecting = true;
  SelectionMoved(before);
}

void TTermWindow::WMMouseMove(const TMessage& msg) {
  if (!Selecting) return;
  const auto before = Selection.Selected();
  Selection.Extend(PointerCell(msg));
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
    const TScreenLine& line = Lines->At(row);
    if (to > from) text += DisplayText.Utf8(line.Text().data(), Modes.HzDelimiters, from, to, line.HzState());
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
  if (CommId < 0 || utf8.empty()) return;
  // Not into a File dump's lines: the dump's loop lets the keys through, the paste waits its turn.
  if (DumpRunning) {
    Bell.MessageBeep(0);
    return;
  }
  TPasteBytes encoded = EncodePaste(utf8, HzOff);
  // A large paste may hold the line for minutes: the user says first whether it goes.
  if (encoded.Bytes.size() > PasteAskAbove &&
      Box.MessageBox(PasteQuestion(encoded.Bytes.size(), Comm.PortCondition(CommDeviceName(Settings)).Line),
                     "Paste", MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
    return;
  if (CommId < 0) return;  // the port went while the box was open
  TellNotSent(encoded.NotSent);
  if (!PasteWaiting()) {
    PasteBytes.clear();
    PasteAt = PasteEnd = 0;
  }
  if (!PasteGoing) PasteTotal = PasteHanded = 0;
  // After the pastes before it, ahead of what was typed meanwhile.
  PasteBytes.insert(PasteEnd, encoded.Bytes);
  PasteEnd += encoded.Bytes.size();
  PasteTotal += encoded.Bytes.size();
  PasteGoing = PasteTotal > 0;
  SendPasteWaiting();
}

void TTermWindow::CmStopPaste(const TMessage&) {
  if (!PasteGoing) return;
  // What the line has not taken yet goes too, so the stop is at once even on a slow line. What was
  // typed meanwhile is still here, behind the pastes, and goes next.
  if (CommId >= 0) Comm.PurgeTransmit(CommId);
  PasteBytes.erase(PasteAt, PasteEnd - PasteAt);
  PasteEnd = PasteAt;
  PasteGoing = false;
  PasteTotal = PasteHanded = 0;
  Status.ShowPaste({});
  SendPasteWaiting();
}

// Hands PasteBytes on from PasteAt up to upTo, as much as the transmit queue takes now and at most
// limit bytes; the bytes handed.
std::size_t TTermWindow::HandPasteBytes(std::size_t upTo, std::size_t limit) {
  std::size_t sent = 0;
  while (PasteAt < upTo && sent < limit) {
    const std::size_t left = std::min(upTo - PasteAt, limit - sent);
    const int count = static_cast<int>(std::min(TransmitRoom(Comm, CommId).Room, left));
    if (count == 0) break;
    const int accepted =
        Comm.WriteComm(CommId, reinterpret_cast<const Byte*>(PasteBytes.data() + PasteAt), count);
    if (accepted <= 0) break;
    PasteAt += static_cast<std::size_t>(std::min(accepted, count));
    sent += static_cast<std::size_t>(std::min(accepted, count));
  }
  return sent;
}

void TTermWindow::SendPasteWaiting() {
  PasteMoved = false;
  // While Hang Up holds DTR low the paste waits too.
  if ((!PasteWaiting() && !PasteGoing) || HangUpLine.Holding()) return;
  if (CommId < 0) {
    // The port closed under the paste: the rest has nowhere to go.
    PasteBytes.clear();
    PasteAt = PasteEnd = 0;
    PasteGoing = false;
    PasteTotal = PasteHanded = 0;
    Status.ShowPaste({});
    return;
  }
  // As much as the line takes now, up to a bound that keeps the poll short. The driver may hand
  // what it accepts straight on to the device, and then nothing wakes a sleeping loop: while the
  // paste moves, the loop is told to look again before it sleeps (PollTookBytes).
  constexpr std::size_t perPoll = std::size_t{64} << 10;
  std::size_t sent = 0;
  if (PasteAt < PasteEnd) {
    sent = HandPasteBytes(PasteEnd, perPoll);
    PasteHanded += sent;
  }
  if (PasteGoing) {
    // Out on the line: what the queue took, less what it still holds.
    const TTransmitRoom room = TransmitRoom(Comm, CommId);
    const std::size_t queued = room.Capacity > room.Room ? room.Capacity - room.Room : 0;
    const std::size_t out = PasteHanded - std::min(queued, PasteHanded);
    if (out >= PasteTotal) {
      PasteGoing = false;
      PasteTotal = PasteHanded = 0;
    }
    Status.ShowPaste(PasteGoing ? PasteProgressText(out, PasteTotal) : std::string());
  }
  // What was typed meanwhile, once the pastes are out.
  if (!PasteGoing && PasteWaiting())
    sent += HandPasteBytes(PasteBytes.size(), perPoll - std::min(sent, perPoll));
  PasteMoved = sent > 0 && PasteWaiting();
  if (!PasteWaiting()) {
    PasteBytes.clear();
    PasteAt = PasteEnd = 0;
  }
}

}  // namespace tavlin

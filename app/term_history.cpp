// History ... (command 116): the lines that scrolled off and the screen, as text in a window of
// their own, kept up to date as lines arrive, and saved as UTF-8 on the window's request. Today's
// terminal's lines decoded as the window shows them in HZ on; the ANSI emulation's as their
// characters, colours dropped (its alternate screen keeps no history). A switch of the port's
// terminal keeps both: today's lines first, then the ANSI emulation's.
#include <array>
#include <chrono>

#include "app/term_window.h"
#include "core/cell_text.h"
#include "platform/dialog_host.h"
#include "platform/user_files.h"

namespace tavlin {
namespace {

constexpr std::chrono::milliseconds kSyncEvery{250};

}  // namespace

std::string TTermWindow::LineUtf8(const Byte* text, THzLineState state) const {
  return DisplayText.Utf8(text, Modes.HzDelimiters, 0, ScreenCols, state);
}

std::size_t TTermWindow::HistoryCount() const {
  return Session.History().Count() + Session.CellHistory().Count();
}

uint64_t TTermWindow::HistoryKeptTotal() const { return Session.History().Kept() + Session.CellHistory().Kept(); }

std::string TTermWindow::ScreenLineUtf8(int row) const {
  const TTermRow line = Session.Terminal().Row(row);
  return line.HasCells() ? CellRowText(line.Cells) : LineUtf8(RowText(row), line.Hz);
}

std::string TTermWindow::HistoryLineUtf8(std::size_t index) const {
  if (index >= Session.History().Count()) return Session.CellHistory().Line(index - Session.History().Count());
  // A kept line is its bytes alone; the conversion reads a line as the screen holds it.
  std::array<Byte, LineBytes> text{};
  Session.History().Text(index).copy(reinterpret_cast<char*>(text.data()), ScreenCols);
  return LineUtf8(text.data(), Session.History().HzState(index));
}

void TTermWindow::CmHistory(const TMessage&) {
  if (!HistoryView) {
    if (!MakeHistoryView) return;
    HistoryView = MakeHistoryView(*this);
    if (!HistoryView) return;
    // The new view holds nothing: every line held is new to it.
    HistoryViewKept = HistoryKeptTotal() - HistoryCount();
    HistoryViewLines = 0;
  }
  HistoryView->Show();
  HistoryViewStale = true;
  SyncHistoryView(true);
}

void TTermWindow::SyncHistoryView(bool drained) {
  // A closed view catches up when it is shown again.
  if (!HistoryView || !HistoryViewStale || Destroyed() || !HistoryView->Visible()) return;
  const auto now = Clock.Now();
  if (!drained && now - HistoryViewSynced < kSyncEvery) return;
  HistoryViewSynced = now;
  HistoryViewStale = false;
  // The lines kept since the view last heard, of which the newest Count() are still held; those of
  // the view's lines that are no longer held went off the front.
  const std::size_t count = HistoryCount();
  const std::size_t fresh =
      static_cast<std::size_t>(std::min<uint64_t>(HistoryKeptTotal() - HistoryViewKept, count));
  const std::size_t stillHeld = count - fresh;
  const std::size_t dropped = HistoryViewLines - std::min(HistoryViewLines, stillHeld);
  std::vector<std::string> added;
  added.reserve(fresh);
  for (std::size_t i = count - fresh; i < count; ++i) added.push_back(HistoryLineUtf8(i));
  std::vector<std::string> screen;
  screen.reserve(static_cast<std::size_t>(Session.Terminal().Rows()));
  for (int row = 0; row < Session.Terminal().Rows(); ++row) screen.push_back(ScreenLineUtf8(row));
  HistoryView->Update(dropped, added, screen);
  HistoryViewKept = HistoryKeptTotal();
  HistoryViewLines = count;
}

std::string TTermWindow::HistoryText() const {
  std::vector<std::string> lines;
  lines.reserve(HistoryCount() + static_cast<std::size_t>(Session.Terminal().Rows()));
  for (std::size_t i = 0; i < HistoryCount(); ++i) lines.push_back(HistoryLineUtf8(i));
  for (int row = 0; row < Session.Terminal().Rows(); ++row) lines.push_back(ScreenLineUtf8(row));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += '\n';
  }
  return out;
}

void TTermWindow::SaveHistoryAs() {
  if (!Dialogs || Destroyed()) return;
  TFileDialogRequest request{TFileDialogForm::Save, std::string(FileSaveAsCaption), HistorySavePath, ""};
  std::string path = HistorySavePath;
  if (!Dialogs->RunFileDialog(request, path) || path.empty()) return;
  HistorySavePath = path;
  std::string why;
  if (ReplaceUserFile(path, HistoryText(), why)) return;
  Box.MessageBox("Cannot save the history to " + path + ":\n" + why + ".\nNothing was saved.", "Message",
                 MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace tavlin

#include "app/history_feature.h"

#include <algorithm>
#include <array>

#include "app/save_text.h"
#include "core/cell_text.h"

namespace tavlin {
namespace {

constexpr std::chrono::milliseconds kSyncEvery{250};

}  // namespace

std::string THistoryFeature::LineUtf8(const Byte* text, THzLineState state) const {
  return DisplayText.Utf8(text, Modes.HzDelimiters, 0, ScreenCols, state);
}

std::string THistoryFeature::ScreenLineUtf8(int row) const {
  const TTermRow line = Session.Terminal().Row(row);
  return line.HasCells() ? CellRowText(line.Cells)
                         : LineUtf8(reinterpret_cast<const Byte*>(line.Bytes.data()), line.Hz);
}

std::string THistoryFeature::KeptLineUtf8(std::size_t index) const {
  const THistoryLines& kept = Session.History();
  if (index >= kept.Count()) return Session.CellHistory().Line(index - kept.Count());
  // A kept line is its bytes alone; the conversion reads a line as the screen holds it.
  std::array<Byte, LineBytes> text{};
  kept.Text(index).copy(reinterpret_cast<char*>(text.data()), ScreenCols);
  return LineUtf8(text.data(), kept.HzState(index));
}

void THistoryFeature::Command() {
  if (!View) {
    if (!MakeView) return;
    View = MakeView(*this);
    if (!View) return;
    // The new view holds nothing: every line held is new to it.
    ViewKept = KeptTotal() - Count();
    ViewLines = 0;
  }
  View->Show();
  Stale = true;
  Sync(true);
}

void THistoryFeature::Sync(bool drained) {
  // A closed view catches up when it is shown again.
  if (!View || !Stale || !Session.HasTerminal() || !View->Visible()) return;
  const auto now = Clock.Now();
  if (!drained && now - Synced < kSyncEvery) return;
  Synced = now;
  Stale = false;
  // The lines kept since the view last heard, of which the newest Count() are still held; those of
  // the view's lines that are no longer held went off the front.
  const std::size_t count = Count();
  const std::size_t fresh = static_cast<std::size_t>(std::min<uint64_t>(KeptTotal() - ViewKept, count));
  const std::size_t stillHeld = count - fresh;
  const std::size_t dropped = ViewLines - std::min(ViewLines, stillHeld);
  std::vector<std::string> added;
  added.reserve(fresh);
  for (std::size_t i = count - fresh; i < count; ++i) added.push_back(KeptLineUtf8(i));
  std::vector<std::string> screen;
  screen.reserve(static_cast<std::size_t>(Session.Terminal().Rows()));
  for (int row = 0; row < Session.Terminal().Rows(); ++row) screen.push_back(ScreenLineUtf8(row));
  View->Update(dropped, added, screen);
  ViewKept = KeptTotal();
  ViewLines = count;
}

std::string THistoryFeature::Text() const {
  std::vector<std::string> lines;
  lines.reserve(Count() + static_cast<std::size_t>(Session.Terminal().Rows()));
  for (std::size_t i = 0; i < Count(); ++i) lines.push_back(KeptLineUtf8(i));
  for (int row = 0; row < Session.Terminal().Rows(); ++row) lines.push_back(ScreenLineUtf8(row));
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += '\n';
  }
  return out;
}

void THistoryFeature::SaveHistoryAs() {
  if (!Dialogs || !Session.HasTerminal()) return;
  SaveTextAs(*Dialogs, Box, SavePath, "the history", [this] { return Text(); });
}

}  // namespace tavlin

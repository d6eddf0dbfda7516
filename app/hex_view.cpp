/*
 * Logs received bytes and brings a window up to date with the log's lines. Nothing is recorded
 * until Command has made the view; from then on Received adds bytes, Drained closes the line in
 * progress, and both reach the window through Sync, which sends just what changed since the last
 * update.
 */
#include "app/hex_view.h"

#include <algorithm>

#include "app/capture.h"
#include "app/save_text.h"

namespace tavlin {

void THexView::Command() {
  if (!View) {
    if (!Make) return;
    View = Make(*this);
    if (!View) return;
  }
  View->Show();
  Sync();
}

void THexView::Received(const Byte* bytes, std::size_t count) {
  if (!View) return;
  Log.Add(std::string_view(reinterpret_cast<const char*>(bytes), count), [] {
    // The time of day is enough beside the offsets; the date is the capture's to tell.
    return LocalTimeStamp(std::chrono::system_clock::now()).substr(11);
  });
  // A flood that never falls quiet is shown in steps.
  if (Log.Closed() - Shown >= 256) Sync();
}

void THexView::Drained() {
  if (!View) return;
  Log.Close();
  Sync();
}

void THexView::Sync() {
  // A hidden view leaves Shown untouched, so the Sync that follows Show in Command catches up.
  if (!View || Log.Closed() == Shown || !View->Visible()) return;
  const std::size_t fresh = static_cast<std::size_t>(std::min<uint64_t>(Log.Closed() - Shown, Log.Count()));
  const std::size_t stillHeld = Log.Count() - fresh;
  // With 65536 lines held and shown, 300 newly closed ones leave 65236 old lines, so 300 go off
  // the view's front.
  const std::size_t dropped = ViewLines - std::min(ViewLines, stillHeld);
  std::vector<std::string> added;
  added.reserve(fresh);
  for (std::size_t i = Log.Count() - fresh; i < Log.Count(); ++i) added.push_back(Log.Line(i));
  View->Update(dropped, added, {});
  Shown = Log.Closed();
  ViewLines = Log.Count();
}

std::string THexView::Text() const {
  std::string out;
  for (std::size_t i = 0; i < Log.Count(); ++i) out += Log.Line(i) + "\n";
  return out;
}

void THexView::SaveHistoryAs() {
  if (!Dialogs) return;
  SaveTextAs(*Dialogs, Box, SavePath, "the hex view", [this] { return Text(); });
}

}  // namespace tavlin

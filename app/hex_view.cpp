#include "app/hex_view.h"

#include <algorithm>

#include "app/capture.h"
#include "platform/user_files.h"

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
  if (!View || Log.Closed() == Shown || !View->Visible()) return;
  const std::size_t fresh = static_cast<std::size_t>(std::min<uint64_t>(Log.Closed() - Shown, Log.Count()));
  const std::size_t stillHeld = Log.Count() - fresh;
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
  TFileDialogRequest request{TFileDialogForm::Save, std::string(FileSaveAsCaption), SavePath, ""};
  std::string path = SavePath;
  if (!Dialogs->RunFileDialog(request, path) || path.empty()) return;
  SavePath = path;
  std::string why;
  if (ReplaceUserFile(path, Text(), why)) return;
  Box.MessageBox("Cannot save the hex view to " + path + ":\n" + why + ".\nNothing was saved.", "Message",
                 MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace tavlin

/*
 * Builds the whole screen text in memory, then passes it to ReplaceUserFile in one call. Run asks
 * the dialog for a path, completes its extension, remembers it and writes. The remembered path
 * feeds the next dialog and the next default extension.
 */
#include "files/screen_save.h"

#include "files/file_names.h"
#include "platform/user_files.h"

namespace tavlin {
namespace {

std::string ScreenFileText(const TScreenLines& lines) {
  std::string text;
  text.reserve(static_cast<std::size_t>(ScreenRows) * (ScreenCols + 2));
  lines.ForEach([&](const TScreenLine& line) {
    text.append(reinterpret_cast<const char*>(line.Text().data()), static_cast<std::size_t>(line.Length()));
    text += "\r\n";
  });
  return text;
}

}  // namespace

bool WriteScreenFile(const TScreenLines& lines, const std::string& path, std::string& reason) {
  return ReplaceUserFile(path, ScreenFileText(lines), reason);
}

bool TScreenSave::Run(const TScreenLines& lines, IDialogHost& host, IMessageBox& box) {
  TFileDialogRequest request{TFileDialogForm::Save, std::string(FileSaveAsCaption), SaveFileName_, ""};
  std::string path = SaveFileName_;
  // Returning here leaves the remembered path as it was.
  if (!host.RunFileDialog(request, path)) return false;
  // The extension of the last save is the default; the first save has none.
  SaveFileName_ = WithDefaultExtension(path, ExtensionOf(SaveFileName_));
  // After a.log, typing b gives b.log; the new path stays remembered even when the write fails.
  std::string reason;
  if (WriteScreenFile(lines, SaveFileName_, reason)) return true;
  box.MessageBox("Cannot save the screen to " + SaveFileName_ + ":\n" + reason + ".\nNothing was saved.",
                 "Message", MB_OK | MB_ICONEXCLAMATION);
  return false;
}

}  // namespace tavlin

#include "files/screen_save.h"

#include "files/file_names.h"
#include "platform/posix/file_replace.h"

namespace tavlin {
namespace {

std::string ScreenFileText(const TScreenLines& lines) {
  std::string text;
  text.reserve(static_cast<std::size_t>(ScreenRows) * (ScreenCols + 2));
  lines.ForEach([&](const TScreenLine& line) {
    text.append(reinterpret_cast<const char*>(line.Text.data()), static_cast<std::size_t>(line.Length()));
    text += "\r\n";
  });
  return text;
}

}  // namespace

bool WriteScreenFile(const TScreenLines& lines, const std::string& path, std::string& reason) {
  // Only a new file or a regular file the user may write; an old file is replaced whole or not at all.
  TWriteTarget target;
  if (!FindWriteTarget(path, target, reason)) return false;
  return ReplaceFile(target, ScreenFileText(lines), TReplaceMode::AtomicOnly, reason);
}

bool TScreenSave::Run(const TScreenLines& lines, IDialogHost& host, IMessageBox& box) {
  TFileDialogRequest request{TFileDialogForm::Save, std::string(FileSaveAsCaption), SaveFileName_, ""};
  std::string path = SaveFileName_;
  if (!host.RunFileDialog(request, path)) return false;
  // The extension of the last save is the default; the first save has none.
  SaveFileName_ = WithDefaultExtension(path, ExtensionOf(SaveFileName_));
  std::string reason;
  if (WriteScreenFile(lines, SaveFileName_, reason)) return true;
  box.MessageBox("Cannot save the screen to " + SaveFileName_ + ":\n" + reason + ".\nNothing was saved.", "Message",
                 MB_OK | MB_ICONEXCLAMATION);
  return false;
}

}  // namespace tavlin

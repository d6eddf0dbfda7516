/*
 * Asks for a path, then builds the text and replaces the file with it; cancelling or an empty path
 * ends quietly before text is called.
 */
#include "app/save_text.h"

#include "platform/user_files.h"

namespace tavlin {

void SaveTextAs(IDialogHost& dialogs, IMessageBox& box, std::string& lastPath, std::string_view what,
                const std::function<std::string()>& text) {
  TFileDialogRequest request{TFileDialogForm::Save, std::string(FileSaveAsCaption), lastPath, ""};
  std::string path = lastPath;
  if (!dialogs.RunFileDialog(request, path) || path.empty()) return;
  // Kept even when the write below fails.
  lastPath = path;
  std::string why;
  if (ReplaceUserFile(path, text(), why)) return;
  box.MessageBox("Cannot save " + std::string(what) + " to " + path + ":\n" + why + ".\nNothing was saved.",
                 "Message", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace tavlin

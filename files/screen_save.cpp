#include "files/screen_save.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files/file_names.h"

namespace tavlin {

namespace {
struct TCloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

bool WriteScreenFile(const TScreenLines& lines, const std::string& path, std::string& reason) {
  std::unique_ptr<std::FILE, TCloseFile> file(std::fopen(path.c_str(), "wb"));
  if (!file) {
    reason = std::strerror(errno);
    return false;
  }
  bool ok = true;
  lines.ForEach([&](const TScreenLine& line) {
    if (!ok) return;
    const auto length = static_cast<std::size_t>(line.Length());
    ok = std::fwrite(line.Text.data(), 1, length, file.get()) == length && std::fputs("\r\n", file.get()) >= 0;
  });
  if (ok && std::fflush(file.get()) != 0) ok = false;
  if (!ok) {
    reason = std::strerror(errno);
    return false;
  }
  // Closing can still report what the disk refused.
  if (std::fclose(file.release()) != 0) {
    reason = std::strerror(errno);
    return false;
  }
  return true;
}

bool TScreenSave::Run(const TScreenLines& lines, IDialogHost& host, IMessageBox& box) {
  TFileDialogRequest request{TFileDialogForm::Save, std::string(FileSaveAsCaption), SaveFileName_, ""};
  std::string path = SaveFileName_;
  if (!host.RunFileDialog(request, path)) return false;
  // The extension of the last save is the default; the first save has none.
  SaveFileName_ = WithDefaultExtension(path, ExtensionOf(SaveFileName_));
  std::string reason;
  if (WriteScreenFile(lines, SaveFileName_, reason)) return true;
  box.MessageBox("Cannot save the screen to " + SaveFileName_ + ":\n" + reason, "Message",
                 MB_OK | MB_ICONEXCLAMATION);
  return false;
}

}  // namespace tavlin

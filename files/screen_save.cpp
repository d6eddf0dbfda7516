#include "files/screen_save.h"

#include "core/utf8.h"
#include "files/file_names.h"
#include "platform/user_files.h"

namespace tavlin {
namespace {

// A row of cells as its characters, trailing blanks left out.
std::u32string CellRowChars(std::span<const TCell> cells) {
  std::u32string chars;
  for (const TCell& cell : cells)
    if (cell.Width != TCellWidth::WideRight) chars += cell.Ch == 0 ? U' ' : cell.Ch;
  while (!chars.empty() && chars.back() == U' ') chars.pop_back();
  return chars;
}

}  // namespace

std::string ScreenFileText(const ITerminal& screen, const THostEncoder* encoder) {
  std::string text, utf8;
  bool encoded = encoder != nullptr;
  for (int row = 0; row < screen.Rows(); ++row) {
    const TTermRow line = screen.Row(row);
    if (!line.HasCells()) {
      text.append(line.Bytes);
      text += "\r\n";
      continue;
    }
    const std::u32string chars = CellRowChars(line.Cells);
    for (char32_t ch : chars) AppendUtf8(ch, utf8);
    utf8 += "\r\n";
    // Each row stands alone in a shifting encoding (HZ), so that every line ends in ASCII.
    if (encoded && encoder->Encode(chars, text) != 0) encoded = false;
    text += "\r\n";
  }
  return encoded || utf8.empty() ? text : utf8;
}

bool WriteScreenFile(const ITerminal& screen, const THostEncoder* encoder, const std::string& path,
                     std::string& reason) {
  return ReplaceUserFile(path, ScreenFileText(screen, encoder), reason);
}

bool TScreenSave::Run(const ITerminal& screen, const THostEncoder* encoder, IDialogHost& host,
                      IMessageBox& box) {
  TFileDialogRequest request{TFileDialogForm::Save, std::string(FileSaveAsCaption), SaveFileName_, ""};
  std::string path = SaveFileName_;
  if (!host.RunFileDialog(request, path)) return false;
  // The extension of the last save is the default; the first save has none.
  SaveFileName_ = WithDefaultExtension(path, ExtensionOf(SaveFileName_));
  std::string reason;
  if (WriteScreenFile(screen, encoder, SaveFileName_, reason)) return true;
  box.MessageBox("Cannot save the screen to " + SaveFileName_ + ":\n" + reason + ".\nNothing was saved.",
                 "Message", MB_OK | MB_ICONEXCLAMATION);
  return false;
}

}  // namespace tavlin

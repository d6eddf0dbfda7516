/*
 * Carries the eight delimiter bytes into the edits of a dialog record and, after OK, back again.
 */
#include "settings/delimiter_dialog.h"

namespace tavlin {

namespace {
// Byte i belongs to edit 101 + i, so the edits run from 101 to 108.
constexpr int FirstEdit = 101;
constexpr int DelimiterBytes = 8;
}  // namespace

TTransferRecord FillDelimiterRecord(const TDialogTemplate& dialog, const THzDelimiters& delimiters) {
  TTransferRecord record(dialog);
  for (int i = 0; i < DelimiterBytes; ++i) {
    const char c = static_cast<char>(delimiters[i]);
    // A zero byte goes in as empty text, not as a NUL character; ApplyDelimiterRecord turns empty
    // back into 0.
    record.SetText(FirstEdit + i, c ? std::string_view(&c, 1) : std::string_view());
  }
  return record;
}

void ApplyDelimiterRecord(const TTransferRecord& record, THzDelimiters& delimiters) {
  for (int i = 0; i < DelimiterBytes; ++i) {
    const std::string text = record.Text(FirstEdit + i);
    delimiters[i] = text.empty() ? 0 : static_cast<Byte>(text[0]);
  }
}

bool RunDelimiterDialog(IDialogHost& host, THzDelimiters& delimiters, const std::function<void()>& redraw) {
  const TDialogTemplate& dialog = DialogTemplate("DELIMITATION");
  TTransferRecord record = FillDelimiterRecord(dialog, delimiters);
  const bool ok = host.ExecDialog(dialog, record);
  // Stored before redraw runs, so the new bytes are already in place; Cancel leaves them
  // untouched.
  if (ok) ApplyDelimiterRecord(record, delimiters);
  // The screen is drawn again under the delimiters in force, changed or not.
  if (redraw) redraw();
  return ok;
}

}  // namespace tavlin

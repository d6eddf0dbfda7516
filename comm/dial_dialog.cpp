/*
 * Carries the dial prefix and phone number from the settings into the two edits of the DIAL dialog
 * and back, then dials. One record holds both texts: it is filled before the dialog runs and read
 * back only after OK.
 */
#include "comm/dial_dialog.h"

#include "comm/modem.h"

namespace tavlin {

namespace {
constexpr int DialStringEdit = 101;
constexpr int PhoneNumberEdit = 102;
}  // namespace

TTransferRecord FillDialRecord(const TDialogTemplate& dialog, const TTermSettings& settings) {
  TTransferRecord record(dialog);
  record.SetText(DialStringEdit, settings.DialPrefix);
  record.SetText(PhoneNumberEdit, settings.PhoneNumber);
  return record;
}

void ApplyDialRecord(const TTransferRecord& record, TTermSettings& settings) {
  settings.DialPrefix = record.Text(DialStringEdit);
  settings.PhoneNumber = record.Text(PhoneNumberEdit);
}

bool RunDialDialog(IDialogHost& host, TTermSettings& settings, ILineWriter& line) {
  const TDialogTemplate& dialog = DialogTemplate("DIAL");
  TTransferRecord record = FillDialRecord(dialog, settings);
  if (!host.ExecDialog(dialog, record)) return false;
  ApplyDialRecord(record, settings);
  // Comes after ApplyDialRecord because SendDial takes its text from the settings, not from the
  // record.
  SendDial(line, settings);
  return true;
}

}  // namespace tavlin

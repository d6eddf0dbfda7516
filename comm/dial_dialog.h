#pragma once
// Command 201: the dial string and phone number edited in the DIAL dialog, stored as settings and
// sent to the modem.
#include <cstdint>

#include "comm/port_link.h"
#include "platform/dialog_host.h"
#include "settings/term_settings.h"

namespace tavlin {

// Edit 101 the dial string, edit 102 the phone number, each a 51-byte field.
TTransferRecord FillDialRecord(const TDialogTemplate& dialog, const TTermSettings& settings);
void ApplyDialRecord(const TTransferRecord& record, TTermSettings& settings);

// The whole command: on OK stores both texts and sends them (SendDial); on Cancel stores and sends
// nothing. True when the dialog closed with OK.
bool RunDialDialog(IDialogHost& host, TTermSettings& settings, ILineWriter& line);

}  // namespace tavlin

#pragma once
// Command 112: the eight HZ delimiter characters edited one per box in the DELIMITATION dialog.
#include <functional>

#include "core/hz_decoder.h"
#include "platform/dialog_host.h"

namespace tavlin {

// Edit 101 + i holds byte i of the delimiters as a one-character text (empty for byte 0).
TTransferRecord FillDelimiterRecord(const TDialogTemplate& dialog, const THzDelimiters& delimiters);
// Byte i becomes the first byte of edit 101 + i: an emptied edit gives 0.
void ApplyDelimiterRecord(const TTransferRecord& record, THzDelimiters& delimiters);

// The whole command. redraw is the window's Redraw Screen; it runs after OK and after Cancel alike.
// True when the dialog closed with OK.
bool RunDelimiterDialog(IDialogHost& host, THzDelimiters& delimiters, const std::function<void()>& redraw);

}  // namespace tavlin

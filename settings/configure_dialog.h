#pragma once
// Command 202: the port and its line settings chosen in the CONFIGURE dialog and put into effect at
// once. The port itself is the window's; the dialog reaches it through IPortControl.
#include "platform/dialog_host.h"
#include "settings/term_settings.h"

namespace tavlin {

// The open port as the Configuration dialog needs it.
class IPortControl {
 public:
  virtual ~IPortControl() = default;
  virtual bool IsOpen() const = 0;
  // Closes the open port; afterwards no port is open.
  virtual void Close() = 0;
  // Opens the port the settings name and applies all line settings (may fail silently).
  virtual void Open() = 0;
  // Sets the line settings on the open port without closing it, so DTR and a call stay up.
  virtual void ApplyLineSettings() = 0;
};

// The fifteen radio words from the settings: a value the dialog has no button for selects none.
TTransferRecord FillConfigureRecord(const TDialogTemplate& dialog, const TTermSettings& settings);
// Takes the words of a dialog closed with OK into the settings and the port, in the fixed order:
// baud, parity, stop bits, port (closing the old one), data bits, then open or apply.
void ApplyConfigureRecord(const TTransferRecord& record, TTermSettings& settings, IPortControl& port);

// The whole command: true when the dialog closed with OK.
bool RunConfigureDialog(IDialogHost& host, TTermSettings& settings, IPortControl& port);

}  // namespace tavlin

#pragma once
// Command 202: the port and its line settings chosen in the CONFIGURE dialog and put into effect at
// once. The port itself is the window's; the dialog reaches it through IPortControl.
#include <cstdint>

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
  // The speed the port the settings name runs at (or opens at) by the user's port map, in place of
  // the settings' baud rate; 0 when the baud rate is its speed.
  virtual uint32_t MappedSpeed() const { return 0; }
  // From now on the settings' baud rate is that port's speed: the user chose one in the dialog.
  virtual void UseSettingsSpeed() {}
};

// The fifteen radio words from the settings: a value the dialog has no button for selects none. The
// baud group shows mappedSpeed when the port map sets the line's speed (none of its buttons when
// that is not among them): never a speed the line is not at.
TTransferRecord FillConfigureRecord(const TDialogTemplate& dialog, const TTermSettings& settings,
                                    uint32_t mappedSpeed = 0);
// Takes the words of a dialog closed with OK into the settings and the port, in the fixed order:
// baud, parity, stop bits, port (closing the old one), data bits, then open or apply. A baud button
// chosen is the port's speed from then on, over the port map's; with none chosen on a line whose
// speed the port map sets, the line keeps its speed and the settings their baud rate.
void ApplyConfigureRecord(const TTransferRecord& record, TTermSettings& settings, IPortControl& port);

// The whole command: true when the dialog closed with OK.
bool RunConfigureDialog(IDialogHost& host, TTermSettings& settings, IPortControl& port);

}  // namespace tavlin

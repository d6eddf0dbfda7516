#include "settings/configure_dialog.h"

#include <array>

namespace tavlin {

namespace {

struct TChoice {
  int Id;
  char Value;
};

constexpr std::array<std::pair<int, uint16_t>, 4> BaudButtons{{{101, 12}, {102, 24}, {103, 48}, {104, 96}}};
constexpr std::array<TChoice, 3> ParityButtons{{{105, 'o'}, {106, 'e'}, {107, 'n'}}};
constexpr std::array<TChoice, 4> PortButtons{{{108, '1'}, {109, '2'}, {110, '3'}, {111, '4'}}};
constexpr std::array<TChoice, 2> DataBitsButtons{{{112, '7'}, {113, '8'}}};
constexpr std::array<TChoice, 2> StopBitsButtons{{{114, '1'}, {115, '2'}}};

uint16_t Selected(bool on) { return on ? 1 : 0; }

}  // namespace

TTransferRecord FillConfigureRecord(const TDialogTemplate& dialog, const TTermSettings& settings,
                                    uint32_t mappedSpeed) {
  TTransferRecord record(dialog);
  // Exact comparisons: 9600 or 'N' are not among the buttons and leave their group empty.
  for (auto [id, code] : BaudButtons)
    record.SetWord(id, Selected(mappedSpeed ? mappedSpeed == code * 100u : settings.BaudCode == code));
  for (auto [id, c] : ParityButtons) record.SetWord(id, Selected(settings.ParityChar == c));
  for (auto [id, c] : PortButtons) record.SetWord(id, Selected(settings.CommPort == c));
  for (auto [id, c] : DataBitsButtons) record.SetWord(id, Selected(settings.DataBitsChar == c));
  for (auto [id, c] : StopBitsButtons) record.SetWord(id, Selected(settings.StopBitsChar == c));
  return record;
}

void ApplyConfigureRecord(const TTransferRecord& record, TTermSettings& settings, IPortControl& port) {
  // Baud: the sum of the selected button's code, so an empty group gives 0. The port refuses the
  // definition string that 0 makes and keeps the line settings it had.
  uint16_t baud = 0;
  for (auto [id, code] : BaudButtons) baud = static_cast<uint16_t>(baud + code * record.Word(id));
  // Where the port map sets the speed, an empty group is the line's speed left as it is.
  if (baud != 0 || port.MappedSpeed() == 0) settings.BaudCode = baud;

  for (auto [id, c] : ParityButtons)
    if (record.Word(id) == 1) settings.ParityChar = c;

  settings.StopBitsChar = record.Word(114) == 1 ? '1' : '2';

  // The old port is closed before the new digit is stored, so the new port can be opened next.
  for (auto [id, c] : PortButtons) {
    if (record.Word(id) != 1) continue;
    if (settings.CommPort != c && port.IsOpen()) port.Close();
    settings.CommPort = c;
  }

  settings.DataBitsChar = record.Word(112) == 1 ? '7' : '8';

  // The speed chosen takes effect at once, on the port the dialog leaves in use.
  if (baud != 0) port.UseSettingsSpeed();
  if (!port.IsOpen())
    port.Open();
  else
    port.ApplyLineSettings();
}

bool RunConfigureDialog(IDialogHost& host, TTermSettings& settings, IPortControl& port) {
  const TDialogTemplate& dialog = DialogTemplate("CONFIGURE");
  TTransferRecord record = FillConfigureRecord(dialog, settings, port.MappedSpeed());
  if (!host.ExecDialog(dialog, record)) return false;
  ApplyConfigureRecord(record, settings, port);
  return true;
}

}  // namespace tavlin

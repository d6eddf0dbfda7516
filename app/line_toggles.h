#pragma once
// The Communication menu's switches for the line of the port in use (commands 211 to 216): local
// echo, a received LF or CR shown as CR LF, and what Return sends. Each shows its check mark, takes
// effect at once and is kept in the settings file's "Ports" section under the port's own key
// ("Com1 Local Echo=on"), the keys that section is read with at start.
#include <functional>
#include <string>

#include "platform/port_map.h"
#include "platform/window_host.h"

namespace tavlin {

inline constexpr int CM_LOCALECHO = 211, CM_RECEIVELF = 212, CM_RECEIVECR = 213, CM_RETURNCR = 214,
                     CM_RETURNCRLF = 215, CM_RETURNLF = 216;

// The key and value a switch is saved as, for the port named portName ("Com1").
struct TLineKey {
  std::string Key, Value;
};

class TLineToggles {
 public:
  // ports null: the commands do nothing. save: writes one key of the "Ports" section; false, with
  // the reason, when the file was not written.
  TLineToggles(IWindowHost& host, TPortMap* ports, std::function<bool(const TLineKey&, std::string&)> save,
               std::function<void(const std::string&)> warn)
      : Host(host), Ports(ports), Save(std::move(save)), Warn(std::move(warn)) {}

  // The check marks for the port numbered portDigit ('1' to '4'): at set-up and when the port changes.
  void ShowMenuState(char portDigit);
  // The same, only when the port is another than the one shown (the poll asks).
  void Follow(char portDigit) {
    if (portDigit != Shown) ShowMenuState(portDigit);
  }
  // A command 211 to 216 for that port; false for any other number.
  bool Command(int command, char portDigit);

 private:
  TPortLine* Line(char portDigit);
  IWindowHost& Host;
  TPortMap* Ports;
  std::function<bool(const TLineKey&, std::string&)> Save;
  std::function<void(const std::string&)> Warn;
  char Shown = 0;
};

// What command does to line; the key it is saved as for the port named portName.
TLineKey ToggleLine(int command, TPortLine& line, const std::string& portName);

}  // namespace tavlin

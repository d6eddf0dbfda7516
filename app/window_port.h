#pragma once
// The window's serial port as one object: the driver, the settings that name the port and its
// line, and the id of the open port. The window and its dialog commands open, close, set and write
// the port through it alone.
#include <cstdint>
#include <string_view>

#include "platform/comm_driver.h"
#include "settings/configure_dialog.h"
#include "settings/term_settings.h"

namespace tavlin {

class TWindowPort final : public IPortControl {
 public:
  // commId is the window's own field (NoPort while no port is open), read and set here.
  TWindowPort(ICommDriver& driver, TTermSettings& settings, int16_t& commId)
      : Driver(driver), Settings(settings), CommId(commId) {}

  bool IsOpen() const override { return CommId >= 0; }
  void Open() override;   // the port the settings name, with their line settings; may fail silently
  void Close() override;  // afterwards no port is open
  void ApplyLineSettings() override;
  uint32_t MappedSpeed() const override;
  void UseSettingsSpeed() override;
  // Hands the bytes to the transmit queue; nothing while no port is open.
  void Write(std::string_view bytes);

 private:
  ICommDriver& Driver;
  TTermSettings& Settings;
  int16_t& CommId;
};

}  // namespace tavlin

#pragma once
// The one owner of the open port's id: it opens the port the settings name, sets its line, reads,
// writes and moves DTR, and tells how the transmit queue stands. Nobody else holds the id or calls
// the driver with it; the event loop reads it only to watch the port's descriptor.
#include <cstdint>
#include <string_view>

#include "platform/comm_driver.h"
#include "settings/configure_dialog.h"
#include "settings/term_settings.h"

namespace tavlin {

// What a sender of bytes sees of the line: whether it is there, the room its transmit queue has
// now, and a write that says how many bytes it took (the rest are the sender's to keep).
class ILineWriter {
 public:
  virtual ~ILineWriter() = default;
  virtual bool IsOpen() const = 0;
  virtual TTransmitRoom Room() = 0;
  virtual std::size_t Write(std::string_view bytes) = 0;
};

class TPortLink final : public IPortControl, public ILineWriter {
 public:
  TPortLink(ICommDriver& driver, const TTermSettings& settings) : Driver(driver), Settings(settings) {}
  ~TPortLink() override = default;
  TPortLink(const TPortLink&) = delete;
  TPortLink& operator=(const TPortLink&) = delete;

  bool IsOpen() const override { return Id >= 0; }
  void Open() override;   // the port the settings name, with their line settings; may fail silently
  void Close() override;  // afterwards no port is open
  void ApplyLineSettings() override;
  uint32_t MappedSpeed() const override;
  void UseSettingsSpeed() override;

  // The transmit queue: its room (unbounded when the driver tells no capacity), and a write that
  // hands the driver what it takes now. Nothing while no port is open.
  TTransmitRoom Room() override;
  std::size_t Write(std::string_view bytes) override;
  // True while the driver holds bytes it waits to hand to the device.
  bool WantsWrite() const { return Driver.WantsWrite(Id); }
  // Drops what the driver's transmit queue still holds (a paste stopped).
  void PurgeTransmit() {
    if (IsOpen()) Driver.PurgeTransmit(Id);
  }
  // False for a line that has no modem to answer AT commands (a telnet host, a board's console).
  bool HasModem() const { return Driver.HasModem(Id); }

  // Receiving: the bytes waiting (the driver moves what the device holds into its queue first),
  // and a read as ReadComm gives it (negative for a byte that came with a line error).
  uint32_t Waiting();
  int Read(Byte* buffer, int count) { return Driver.ReadComm(Id, buffer, count); }
  // True once the open port's device went away; only Close and a new Open bring it back.
  bool DeviceGone() const { return IsOpen() && Driver.DeviceGone(Id); }

  // Raises (SETDTR) or drops (CLRDTR) the DTR line; nothing while no port is open.
  void SetDtr(bool high);
  // Starts (SETBREAK) or ends (CLRBREAK) a break on the line; nothing while no port is open.
  void SetBreak(bool on);

  // How the port the settings name stands, for the status line.
  const ICommDriver& Comm() const { return Driver; }
  // The open port's id (NoPort when none), for the loop that watches its descriptor.
  int16_t PortId() const { return Id; }

 private:
  ICommDriver& Driver;
  const TTermSettings& Settings;
  int16_t Id = NoPort;
};

}  // namespace tavlin

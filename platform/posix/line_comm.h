#pragma once
// The comm driver the program holds: each port goes to the driver for its kind of line, a serial
// device to the termios driver, telnet://, tcp://, modem:// and exec: to the stream driver. Port ids
// are the ports' indexes in both, so a call finds its driver by the id alone. Every call of the
// driver's interface is passed on here, those with a default too: a new one must be added here.
#include "platform/comm_driver.h"
#include "platform/posix/stream_comm.h"

namespace tavlin {

class TLineComm final : public ICommDriver {
 public:
  TLineComm(ICommDriver& devices, TStreamComm& network) : Devices(devices), Network(network) {}

  int OpenComm(std::string_view name, std::size_t inQueue, std::size_t outQueue) override;
  int BuildCommDCB(std::string_view definition, DCB& dcb) override {
    return Devices.BuildCommDCB(definition, dcb);
  }
  int SetCommState(const DCB& dcb) override { return For(dcb.Id).SetCommState(dcb); }
  int ReadComm(int id, Byte* buffer, int count) override { return For(id).ReadComm(id, buffer, count); }
  int WriteComm(int id, const Byte* buffer, int count) override {
    return For(id).WriteComm(id, buffer, count);
  }
  int GetCommError(int id, COMSTAT* status) override { return For(id).GetCommError(id, status); }
  int EscapeCommFunction(int id, int function) override { return For(id).EscapeCommFunction(id, function); }
  int CloseComm(int id) override { return For(id).CloseComm(id); }

  int Descriptor(int id) const override { return For(id).Descriptor(id); }
  bool WantsRead(int id) const override { return For(id).WantsRead(id); }
  bool WantsWrite(int id) const override { return For(id).WantsWrite(id); }
  void PumpReceive(int id) override { For(id).PumpReceive(id); }
  void PumpTransmit(int id) override { For(id).PumpTransmit(id); }
  std::size_t TransmitCapacity(int id) const override { return For(id).TransmitCapacity(id); }
  bool DeviceGone(int id) const override { return For(id).DeviceGone(id); }
  bool HasModem(int id) const override { return For(id).HasModem(id); }
  void SetTerminal(int id, std::string_view type, int cols, int rows) override {
    For(id).SetTerminal(id, type, cols, rows);
  }
  void PurgeTransmit(int id) override { For(id).PurgeTransmit(id); }
  TPortCondition PortCondition(std::string_view name) const override;
  uint32_t MappedSpeed(std::string_view name) const override;
  void DropMappedSpeed(std::string_view name) override;

 private:
  ICommDriver& For(int index) const {
    return Network.Serves(index) ? static_cast<ICommDriver&>(Network) : Devices;
  }

  ICommDriver& Devices;
  TStreamComm& Network;
};

}  // namespace tavlin

#pragma once
// The comm driver over lines that are byte streams but no serial device: a port whose device is
// telnet://HOST[:PORT] or tcp://HOST:PORT, exec:PROGRAM ARGS... (the program run on a
// pseudo-terminal of its own, with TERM and the window size set), or modem:// (a Hayes modem that
// answers AT commands itself and whose dial of a host name, HOST:PORT or directory entry opens a
// telnet connection: CONNECT, then the host; NO CARRIER when it closes; BUSY when refused; NO
// ANSWER on a time-out; "+++" and ATH, or DTR dropped, hang up). Opening a network line starts the
// connection in the background and returns at once; what is written meanwhile waits in the transmit
// queue and goes once the host answers (after the telnet offers). A telnet line speaks the protocol
// itself, so the terminal sees the host's data and nothing of the negotiation. When the host closes,
// the connection fails or the program ends, the port is gone, as a device that went away is: what
// arrived can still be read, and only a close and a new open bring it back. Dropping DTR (Hang Up)
// closes the connection or hangs the program up. Line settings mean nothing here and are taken as
// they come.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/comm_driver.h"
#include "platform/port_map.h"

namespace tavlin {

struct TStreamOptions {
  std::chrono::milliseconds ConnectTimeout{20000};
  std::size_t ReceiveRoom = std::size_t{1} << 20;
  // What telnet's TTYPE and NAWS tell the host and a program's TERM and pty size are, for a port
  // whose settings name no emulation of their own (the map's ANSI emulation gives XTERM-256COLOR
  // and its size) until SetTerminal says otherwise.
  std::string TerminalType = "ANSI";
  uint16_t Columns = 80, Rows = 60;
  // Which ports may run an exec: program: those whose device the user named on the command line or
  // in a settings file only the user can have written. Others are refused.
  std::array<bool, 4> MayRunProgram{};
  // The address of a directory entry, for a modem:// dial that names one.
  std::function<std::optional<std::string>(std::string_view)> LookUpEntry;
  std::chrono::milliseconds ModemGuard{1000};  // the silence around a modem's "+++"
  // A telnet or tcp port whose host closes or cannot be reached connects again after this long
  // (zero: it is gone, as a device that went away); what is typed meanwhile waits and goes then.
  std::array<std::chrono::milliseconds, 4> Reconnect{};
  // A telnet port idle this long sends a NOP, so that hosts that drop idle users keep the session.
  std::array<std::chrono::milliseconds, 4> KeepAlive{};
};

class TStreamComm final : public ICommDriver {
 public:
  static constexpr std::size_t DefaultTransmitRoom = 4096;

  explicit TStreamComm(TPortMap map, TStreamOptions options = {});
  ~TStreamComm() override;
  TStreamComm(const TStreamComm&) = delete;
  TStreamComm& operator=(const TStreamComm&) = delete;

  // True when the port of this index names a network line.
  bool Serves(int index) const;
  // Makes the port of this index the line of device (telnet://, tcp://, modem://, exec:) for the
  // rest of the run, a program run only when mayRunProgram. The caller closes the port first, in
  // whichever driver held it. False, with nothing changed, for a port open here, a bad index or a
  // device this driver does not serve.
  bool SetDevice(int index, std::string device, bool mayRunProgram);

  int OpenComm(std::string_view name, std::size_t inQueue, std::size_t outQueue) override;
  int BuildCommDCB(std::string_view definition, DCB& dcb) override;
  int SetCommState(const DCB& dcb) override;
  int ReadComm(int id, Byte* buffer, int count) override;
  int WriteComm(int id, const Byte* buffer, int count) override;
  int GetCommError(int id, COMSTAT* status) override;
  int EscapeCommFunction(int id, int function) override;
  int CloseComm(int id) override;

  int Descriptor(int id) const override;
  bool WantsRead(int id) const override;
  bool WantsWrite(int id) const override;
  void PumpReceive(int id) override;
  void PumpTransmit(int id) override;
  std::size_t TransmitCapacity(int id) const override;
  bool DeviceGone(int id) const override;
  // Only a modem:// line has a modem to initialise.
  bool HasModem(int id) const override;
  // Drops what waits to go out (a paste stopped); what the kernel took already still goes.
  void PurgeTransmit(int id) override;
  TPortCondition PortCondition(std::string_view name) const override;
  // The far end's terminal of port id (0 to 3, open or not): a telnet host hears the new size at
  // once once it agreed to NAWS and the type when it next sends TTYPE SEND; a program's pty takes
  // the size at once (SIGWINCH) and its TERM is the type at the next start. Kept for the port's
  // later opens. A type that is empty or not printable ASCII, or a side out of 1 to 65535, leaves
  // that part as it was.
  void SetTerminal(int id, std::string_view type, int cols, int rows) override;

  // A new screen size for every port, told as SetTerminal tells it.
  void Resize(uint16_t columns, uint16_t rows);
  // Connects a telnet or tcp port again now, whether it is up, waiting to reconnect or gone.
  bool Reconnect(int id);
  // What the status line says of the line: "connecting", "connected", "closed by the host",
  // "refused", "name not found", "timed out", "running", "the program ended", and for a modem
  // "on hook", "dialling HOST:PORT", "connected to HOST:PORT"; "" for a port never opened.
  std::string LineState(std::string_view name) const;

 private:
  struct TPort;
  struct TFarTerminal {
    std::string Type;
    uint16_t Columns = 80, Rows = 60;
  };
  struct TNameRecord {
    uint64_t Attempts = 0;
    TOpenError Error;
    std::string EndState;  // how the last connection ended
  };
  TPort* Find(int id) const;
  void End(TPort& port, std::string why);
  bool OpenLink(TPort& port, bool modem);
  void PumpLink(TPort& port);
  void PumpModem(TPort& port);
  void PumpNetwork(TPort& port);
  // The link went down: connect again later if the port says so, else the port is gone.
  void Lost(TPort& port);
  void PumpProgram(TPort& port);
  // Watches the link's descriptor and arms the timer for what is due next, after any step that may
  // change them.
  void SyncLink(TPort& port) const;

  TPortMap Map;
  TStreamOptions Options;
  std::array<std::unique_ptr<TPort>, 4> Ports;
  std::array<TNameRecord, 4> Records;
  std::array<TFarTerminal, 4> Terminals;
};

}  // namespace tavlin

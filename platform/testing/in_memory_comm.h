#pragma once
// A comm driver in memory for tests: scripted received bytes, recorded writes and DTR changes, the
// last line settings, and switches for the failures a real port has. Ports are "Com1".."Com4" with the
// ids 0..3; calls on an id that is not open do nothing, as on the real driver, and are counted.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/comm_driver.h"

namespace tavlin {

class TInMemoryComm : public ICommDriver {
 public:
  // --- set by the test ---
  bool OpenFails = false;                                 // every OpenComm fails
  std::array<bool, 4> Missing{};                          // OpenComm of that port fails: no such device
  std::array<std::optional<TOpenError>, 4> OpenErrors{};  // OpenComm of that port fails so
  std::array<std::string, 4> Devices{"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};
  uint64_t LostBytes = 0;                  // what PortCondition tells of an open port
  bool RefuseDefinitions = false;          // BuildCommDCB refuses every string
  std::size_t TxCapacity = 4096;           // the transmit queue's size
  bool HoldTransmit = false;               // accepted bytes stay queued until PumpTransmit
  std::size_t DrainPerPump = SIZE_MAX;     // bytes PumpTransmit hands on per call
  uint32_t PhantomWaiting = 0;             // added to cbInQue: more reported than ReadComm yields
  int FakeDescriptor = -1;                 // what Descriptor gives for an open port
  std::array<uint32_t, 4> MappedSpeeds{};  // the port map's speeds: SetCommState uses them, as the real one

  // Bytes as if they had arrived on the line (one receive queue, whichever port is open).
  void Receive(std::string_view bytes);

  // --- recorded ---
  std::string Written;                   // every byte accepted, in order, on any port
  std::vector<std::string> Writes;       // one entry per WriteComm that accepted bytes
  std::vector<int> DtrCalls;             // SETDTR / CLRDTR, in order
  std::vector<int> BreakCalls;           // SETBREAK / CLRBREAK, in order
  bool Dtr = true;                       // the DTR line as the calls left it
  std::optional<DCB> LastDcb;            // the last block given to SetCommState, with a mapped speed
  std::vector<std::string> Definitions;  // strings given to BuildCommDCB
  int SetCommStateCalls = 0;
  std::vector<std::string> OpenCalls;  // names given to OpenComm, failed ones included
  std::size_t LastInQueue = 0, LastOutQueue = 0;
  std::vector<int> CloseCalls;  // ids given to CloseComm
  int CallsWithoutPort = 0;     // calls with an id that is not open
  std::array<bool, 4> Open{};   // which ports are open now
  std::string Pending;          // accepted, not yet handed on (HoldTransmit)
  std::string Purged;           // dropped from Pending by PurgeTransmit, never handed on
  // SetTerminal's calls, in order.
  struct TTerminalCall {
    int Id;
    std::string Type;
    int Cols, Rows;
    friend bool operator==(const TTerminalCall&, const TTerminalCall&) = default;
  };
  std::vector<TTerminalCall> TerminalCalls;

  bool IsOpen(int id) const { return id >= 0 && id < 4 && Open[static_cast<std::size_t>(id)]; }
  std::string Unread() const { return std::string(Rx.begin(), Rx.end()); }

  int OpenComm(std::string_view name, std::size_t inQueue, std::size_t outQueue) override;
  int BuildCommDCB(std::string_view definition, DCB& dcb) override;
  int SetCommState(const DCB& dcb) override;
  int ReadComm(int id, Byte* buffer, int count) override;
  int WriteComm(int id, const Byte* buffer, int count) override;
  int GetCommError(int id, COMSTAT* status) override;
  int EscapeCommFunction(int id, int function) override;
  int CloseComm(int id) override;
  int Descriptor(int id) const override;
  bool WantsWrite(int id) const override;
  void PumpReceive(int id) override;
  void PumpTransmit(int id) override;
  std::size_t TransmitCapacity(int id) const override;
  void PurgeTransmit(int id) override;
  // As the real driver tells it: Open (Gone when DeviceGone says so) with the last control block,
  // OpenFailed with the error of the last open, Gone when it was closed gone, or NotOpen.
  TPortCondition PortCondition(std::string_view name) const override;
  uint32_t MappedSpeed(std::string_view name) const override;
  void SetTerminal(int id, std::string_view type, int cols, int rows) override {
    TerminalCalls.push_back({id, std::string(type), cols, rows});
  }
  void DropMappedSpeed(std::string_view name) override;

 private:
  bool Check(int id);
  std::deque<Byte> Rx;
  std::array<uint64_t, 4> Attempts{};
  std::array<TOpenError, 4> LastErrors{};
  std::array<bool, 4> EndedGone{};
};

}  // namespace tavlin

/*
 * Plays a comm driver with a few strings and queues. Bytes given to Receive wait in Rx for
 * ReadComm; bytes accepted by WriteComm go to Written at once and, with HoldTransmit set, also
 * wait in Pending until PumpTransmit, PurgeTransmit or CloseComm removes them. Rx, Pending and
 * LastDcb are shared by the four ports, while open state, attempts and errors are kept per port,
 * and PortCondition builds its report from them.
 */
#include "platform/testing/in_memory_comm.h"

#include <algorithm>

#include "platform/comm_definition.h"

namespace tavlin {

// The pumps, PurgeTransmit and the const queries test IsOpen instead, so they leave
// CallsWithoutPort alone.
bool TInMemoryComm::Check(int id) {
  if (IsOpen(id)) return true;
  ++CallsWithoutPort;
  return false;
}

void TInMemoryComm::Receive(std::string_view bytes) { Rx.insert(Rx.end(), bytes.begin(), bytes.end()); }

int TInMemoryComm::OpenComm(std::string_view name, std::size_t inQueue, std::size_t outQueue) {
  OpenCalls.emplace_back(name);
  LastInQueue = inQueue;
  LastOutQueue = outQueue;
  const int index = PortIndexFromName(name);
  if (index < 0) return -1;
  const auto i = static_cast<std::size_t>(index);
  // Opening a port that is already open fails before the attempt count and last error change, so
  // PortCondition goes on describing the open port.
  if (Open[i]) return -1;
  ++Attempts[i];
  LastErrors[i] = TOpenError{};
  EndedGone[i] = false;
  if (OpenFails || Missing[i]) LastErrors[i].Failure = TOpenFailure::NoSuchDevice;
  // An entry here replaces the NoSuchDevice set above; one whose Failure is None even lets the
  // open succeed.
  if (OpenErrors[i]) LastErrors[i] = *OpenErrors[i];
  if (LastErrors[i].Failure != TOpenFailure::None) return -1;
  Open[i] = true;
  return index;
}

int TInMemoryComm::BuildCommDCB(std::string_view definition, DCB& dcb) {
  Definitions.emplace_back(definition);
  if (RefuseDefinitions) return -1;
  return ParseCommDefinition(definition, dcb);
}

int TInMemoryComm::SetCommState(const DCB& dcb) {
  ++SetCommStateCalls;
  // Recorded before the id is checked, so LastDcb changes even when the call returns -1.
  LastDcb = dcb;
  if (dcb.Id < MappedSpeeds.size() && MappedSpeeds[dcb.Id]) LastDcb->BaudRate = MappedSpeeds[dcb.Id];
  return Check(dcb.Id) ? 0 : -1;
}

int TInMemoryComm::ReadComm(int id, Byte* buffer, int count) {
  if (!Check(id) || count <= 0) return 0;
  int n = 0;
  while (n < count && !Rx.empty()) {
    buffer[n++] = Rx.front();
    Rx.pop_front();
  }
  return n;
}

int TInMemoryComm::WriteComm(int id, const Byte* buffer, int count) {
  if (!Check(id) || count <= 0) return 0;
  // The test keeps the unsigned subtraction from wrapping when TxCapacity is set below what is
  // pending. With a capacity of 10, 8 bytes pending and a count of 5, room is 2 and only the first
  // 2 bytes are accepted.
  std::size_t room = TxCapacity > Pending.size() ? TxCapacity - Pending.size() : 0;
  std::size_t accepted = std::min(room, static_cast<std::size_t>(count));
  if (accepted == 0) return 0;
  std::string bytes(reinterpret_cast<const char*>(buffer), accepted);
  Written += bytes;
  Writes.push_back(bytes);
  if (HoldTransmit) Pending += bytes;
  return static_cast<int>(accepted);
}

int TInMemoryComm::GetCommError(int id, COMSTAT* status) {
  // Cleared before the id is checked, so an id that is not open reports empty queues.
  if (status) *status = COMSTAT{};
  if (!Check(id)) return 0;
  if (status) {
    status->cbInQue = static_cast<uint32_t>(Rx.size()) + PhantomWaiting;
    status->cbOutQue = static_cast<uint32_t>(Pending.size());
  }
  return 0;
}

int TInMemoryComm::EscapeCommFunction(int id, int function) {
  if (!Check(id)) return -1;
  if (function == SETBREAK || function == CLRBREAK) {
    BreakCalls.push_back(function);
    return 0;
  }
  if (function != SETDTR && function != CLRDTR) return -1;
  DtrCalls.push_back(function);
  Dtr = function == SETDTR;
  return 0;
}

int TInMemoryComm::CloseComm(int id) {
  CloseCalls.push_back(id);
  if (!Check(id)) return -1;
  // Kept for PortCondition, which asks DeviceGone only about open ports. The next attempt to open
  // this port clears it.
  EndedGone[static_cast<std::size_t>(id)] = DeviceGone(id);
  Open[static_cast<std::size_t>(id)] = false;
  // These bytes are not added to Purged; only PurgeTransmit does that.
  Pending.clear();
  return 0;
}

int TInMemoryComm::Descriptor(int id) const { return IsOpen(id) ? FakeDescriptor : -1; }

bool TInMemoryComm::WantsWrite(int id) const { return IsOpen(id) && !Pending.empty(); }

void TInMemoryComm::PumpReceive(int) {}

void TInMemoryComm::PumpTransmit(int id) {
  if (!IsOpen(id)) return;
  Pending.erase(0, std::min(DrainPerPump, Pending.size()));
}

TPortCondition TInMemoryComm::PortCondition(std::string_view name) const {
  const int index = PortIndexFromName(name);
  if (index < 0) return {};
  const auto i = static_cast<std::size_t>(index);
  TPortCondition c;
  c.Device = Devices[i];
  c.OpenAttempts = Attempts[i];
  if (Open[i]) {
    c.State = DeviceGone(index) ? TPortState::Gone : TPortState::Open;
    // The block belongs to whichever port was set last: after SetCommState for id 1, the report on
    // Com1, id 0, gets no line settings from it.
    if (LastDcb && LastDcb->Id == index) c.Line = LastDcb;
    c.LostBytes = LostBytes;
  } else if (LastErrors[i].Failure != TOpenFailure::None) {
    c.State = TPortState::OpenFailed;
    c.Error = LastErrors[i];
  } else if (EndedGone[i]) {
    c.State = TPortState::Gone;
  }
  return c;
}

std::size_t TInMemoryComm::TransmitCapacity(int id) const { return IsOpen(id) ? TxCapacity : 0; }

uint32_t TInMemoryComm::MappedSpeed(std::string_view name) const {
  const int index = PortIndexFromName(name);
  return index < 0 ? 0 : MappedSpeeds[static_cast<std::size_t>(index)];
}

void TInMemoryComm::DropMappedSpeed(std::string_view name) {
  if (const int index = PortIndexFromName(name); index >= 0)
    MappedSpeeds[static_cast<std::size_t>(index)] = 0;
}

void TInMemoryComm::PurgeTransmit(int id) {
  if (!IsOpen(id)) return;
  Purged += Pending;
  Pending.clear();
}

}  // namespace tavlin

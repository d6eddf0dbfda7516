/*
 * Routes the calls that name a port instead of giving its id: the name becomes a port index, and
 * For picks the driver that serves it. A name without an index reaches no driver and is answered
 * here.
 */
#include "platform/posix/line_comm.h"

#include "platform/comm_definition.h"

namespace tavlin {

int TLineComm::OpenComm(std::string_view name, std::size_t inQueue, std::size_t outQueue) {
  const int index = PortIndexFromName(name);
  if (index < 0) return -1;
  return For(index).OpenComm(name, inQueue, outQueue);
}

uint32_t TLineComm::MappedSpeed(std::string_view name) const {
  const int index = PortIndexFromName(name);
  return index < 0 ? 0 : For(index).MappedSpeed(name);
}

void TLineComm::DropMappedSpeed(std::string_view name) {
  const int index = PortIndexFromName(name);
  if (index >= 0) For(index).DropMappedSpeed(name);
}

// Without an index the answer is a default-made condition.
TPortCondition TLineComm::PortCondition(std::string_view name) const {
  const int index = PortIndexFromName(name);
  if (index < 0) return {};
  return For(index).PortCondition(name);
}

}  // namespace tavlin

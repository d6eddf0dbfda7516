/*
 * Turns a port's condition into short texts for the user, working from the arguments alone.
 * PortStateText picks the phrase for the state and takes the reason from OpenFailureText when an
 * open failed or is being waited for. The other functions word the device, the line and the losses
 * separately, and an empty result means there is nothing to show.
 */
#include "comm/port_status.h"

namespace tavlin {

std::string OpenFailureText(const TOpenError& error) {
  switch (error.Failure) {
    case TOpenFailure::None: return "";
    case TOpenFailure::NoDevice: return "no device named for it";
    case TOpenFailure::NoSuchDevice: return "no such device";
    case TOpenFailure::InUse:
      // The most exact holder known wins: a positive PID hides the lock file in Detail, which in
      // turn hides the general wording.
      if (error.HolderPid > 0) return "in use by PID " + std::to_string(error.HolderPid);
      if (!error.Detail.empty()) return "in use: lock file " + error.Detail;
      return "in use by another program";
    case TOpenFailure::PermissionDenied:
      return error.Group.empty() ? "permission denied" : "permission denied: join the group " + error.Group;
    case TOpenFailure::SystemConsole: return "refused: system console";
    case TOpenFailure::OwnTerminal: return "refused: the terminal Tavlin runs in";
    case TOpenFailure::NotATerminal: return "not a terminal device";
    case TOpenFailure::Other: return error.Detail.empty() ? "cannot be opened" : error.Detail;
  }
  return "";
}

std::string PortText(std::string_view name, const TPortCondition& port) {
  std::string text(name);
  if (!port.Device.empty()) text += " " + port.Device;
  return text;
}

std::string LineText(const TPortCondition& port) {
  // Line is tested here because it is dereferenced just below.
  if (port.State != TPortState::Open || !port.Line) return "";
  const DCB& line = *port.Line;
  // Any parity other than even or odd shows as N. For example, 9600 baud, 7 data bits, even parity
  // and 2 stop bits give "9600 7E2".
  const char parity = line.Parity == TParity::Even ? 'E' : line.Parity == TParity::Odd ? 'O' : 'N';
  std::string text = std::to_string(line.BaudRate) + " " + std::to_string(line.ByteSize) + parity +
                     std::to_string(line.StopBits);
  if (line.Flow == TFlowControl::RtsCts) text += ", RTS/CTS";
  if (line.Flow == TFlowControl::XonXoff) text += ", XON/XOFF";
  return text;
}

std::string PortStateText(const TPortCondition& port) {
  // A link's own text stands in for "open" or "device gone" only; the other states skip it, so a
  // failure reason or the awaited device still shows.
  if (!port.Link.empty() && (port.State == TPortState::Open || port.State == TPortState::Gone))
    return port.Link;
  switch (port.State) {
    case TPortState::Open: return "open";
    case TPortState::OpenFailed: return "not open: " + OpenFailureText(port.Error);
    case TPortState::Gone: return "device gone";
    case TPortState::Waiting:
      // Only what stands in the way of a device that is there; that it is missing goes without saying.
      if (port.Error.Failure == TOpenFailure::None || port.Error.Failure == TOpenFailure::NoSuchDevice)
        return "waiting for " + port.Device;
      return "waiting for " + port.Device + " (" + OpenFailureText(port.Error) + ")";
    case TPortState::NotOpen: break;
  }
  return "not open";
}

std::string LostBytesText(const TPortCondition& port) {
  if (port.LostBytes == 0) return "";
  return std::to_string(port.LostBytes) + (port.LostBytes == 1 ? " byte lost" : " bytes lost");
}

}  // namespace tavlin

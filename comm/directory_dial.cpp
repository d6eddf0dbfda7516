/*
 * Works out how a directory entry is to be reached and returns that as a plan, without opening or
 * sending anything. The terminal options are settled first; then the address is tried as a named
 * line, a device path, text for a modem and last a telnet host. The first case that fits returns,
 * so the order of the tests matters.
 */
#include "comm/directory_dial.h"

#include "core/emulation.h"
#include "core/host_encoding.h"
#include "platform/line_address.h"

namespace tavlin {

namespace {

// A host name, an address or HOST:PORT rather than a phone number: a dot, a colon or brackets, or a
// letter outside the few a Hayes dial string holds (T, P, W, R, and the comma's pause).
bool LooksLikeHost(const std::string& address) {
  if (address.find_first_of(".:[") != std::string::npos) return true;
  for (char c : address) {
    // Folds ASCII letters only: "t5551234" is still a number, while "localhost" is a host at its
    // first letter.
    const char u = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (u >= 'A' && u <= 'Z' && u != 'T' && u != 'P' && u != 'W' && u != 'R') return true;
  }
  return false;
}

}  // namespace

TDirectoryDial PlanDirectoryDial(const TDirectoryEntry& entry, bool portHasModem,
                                 const TPortTerminal& current, const std::string& whyNotPrivate) {
  TDirectoryDial plan;
  // Returns a copy of the plan, whose Terminal may already hold the entry's encoding, so Kind has
  // to be looked at first.
  auto refuse = [&](std::string why) {
    plan.Kind = TDirectoryDial::TKind::Refused;
    plan.Text = entry.Name + ": " + why;
    return plan;
  };
  plan.Terminal = current;
  if (!entry.Encoding.empty()) {
    const auto encoding = ParseHostEncoding(entry.Encoding);
    if (!encoding) return refuse("the encoding \"" + entry.Encoding + "\" is not one Tavlin knows");
    plan.Terminal.Encoding = *encoding;
  }
  if (!entry.Emulation.empty()) {
    const auto emulation = ParseEmulation(entry.Emulation);
    if (!emulation) return refuse("the emulation \"" + entry.Emulation + "\" is not tavlin or ansi");
    plan.Terminal.Emulation = *emulation;
  }
  // An entry with only one of the two set keeps the port's current size.
  if (entry.Columns && entry.Rows) plan.Terminal.Size = {entry.Columns, entry.Rows};

  const std::string& address = entry.Address;
  const bool named = address.find("://") != std::string::npos || address.rfind("exec:", 0) == 0;
  if (named) {
    std::string why;
    const auto line = ParseLineAddress(address, &why);
    if (!line) return refuse(why);
    if (line->Kind == TLineKind::Device) return refuse("\"" + address + "\" is no line Tavlin knows");
    if (line->Kind == TLineKind::Program && !whyNotPrivate.empty())
      return refuse("its program is not run: " + whyNotPrivate);
    plan.Kind = TDirectoryDial::TKind::Line;
    plan.Text = address;
    plan.RunsProgram = line->Kind == TLineKind::Program;
    return plan;
  }
  if (!address.empty() && address.front() == '/')
    return refuse("a serial device is chosen in the Configuration dialog or on the command line");
  // The modem gets the address untested, host names included; LooksLikeHost matters only where no
  // modem answers.
  if (portHasModem) {
    plan.Kind = TDirectoryDial::TKind::Modem;
    plan.Text = address;
    return plan;
  }
  // A bare number such as 5551234 fails the first test, so it is refused rather than taken for a
  // telnet host.
  if (!LooksLikeHost(address) || !ParseLineAddress("telnet://" + address))
    return refuse("no modem answers on this port to dial " + address);
  plan.Kind = TDirectoryDial::TKind::Line;
  plan.Text = "telnet://" + address;
  return plan;
}

}  // namespace tavlin

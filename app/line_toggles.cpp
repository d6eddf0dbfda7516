/*
 * Applies a menu switch to the port's line settings in memory, then refreshes the check marks and
 * saves the matching key. The change is made in place through the pointer Line returns, so it
 * stays in use even when saving fails; a warning then gives the reason, if a warning function was
 * supplied.
 */
#include "app/line_toggles.h"

namespace tavlin {

TLineKey ToggleLine(int command, TPortLine& line, const std::string& portName) {
  const auto onOff = [](bool on) { return std::string(on ? "on" : "off"); };
  switch (command) {
    case CM_LOCALECHO:
      // Flipped before the value is built, so the key carries the new state: echo off before gives
      // "Com1 Local Echo" with "on".
      line.LocalEcho = !line.LocalEcho;
      return {portName + " Local Echo", onOff(line.LocalEcho)};
    case CM_RECEIVELF:
      line.Receive.LfAsCrLf = !line.Receive.LfAsCrLf;
      return {portName + " Receive LF", line.Receive.LfAsCrLf ? "crlf" : "lf"};
    case CM_RECEIVECR:
      line.Receive.CrAsCrLf = !line.Receive.CrAsCrLf;
      return {portName + " Receive CR", line.Receive.CrAsCrLf ? "crlf" : "cr"};
    case CM_RETURNCR: line.Return = TReturnSends::Cr; return {portName + " Send Return", "cr"};
    case CM_RETURNCRLF: line.Return = TReturnSends::CrLf; return {portName + " Send Return", "crlf"};
    case CM_RETURNLF: line.Return = TReturnSends::Lf; return {portName + " Send Return", "lf"};
    default: return {};
  }
}

TPortLine* TLineToggles::Line(char portDigit) {
  // '1' gives index 0; a character outside the map's lines gives null, which callers must check.
  const int index = portDigit - '1';
  if (!Ports || index < 0 || index >= static_cast<int>(Ports->Lines.size())) return nullptr;
  return &Ports->Lines[static_cast<std::size_t>(index)];
}

void TLineToggles::ShowMenuState(char portDigit) {
  const TPortLine* line = Line(portDigit);
  if (!line) return;
  // Set only once the line is found, so Follow tries again for a port that had none.
  Shown = portDigit;
  Host.CheckMenuItem(CM_LOCALECHO, line->LocalEcho);
  Host.CheckMenuItem(CM_RECEIVELF, line->Receive.LfAsCrLf);
  Host.CheckMenuItem(CM_RECEIVECR, line->Receive.CrAsCrLf);
  Host.CheckMenuItem(CM_RETURNCR, line->Return == TReturnSends::Cr);
  Host.CheckMenuItem(CM_RETURNCRLF, line->Return == TReturnSends::CrLf);
  Host.CheckMenuItem(CM_RETURNLF, line->Return == TReturnSends::Lf);
}

bool TLineToggles::Command(int command, char portDigit) {
  if (command < CM_LOCALECHO || command > CM_RETURNLF) return false;
  TPortLine* line = Line(portDigit);
  // The number is one of these commands, so it counts as handled though nothing changes.
  if (!line) return true;
  const TLineKey key = ToggleLine(command, *line, std::string("Com") + portDigit);
  ShowMenuState(portDigit);
  std::string why;
  if (Save && !Save(key, why) && Warn) Warn(key.Key + "=" + key.Value + " is in use but not saved: " + why);
  return true;
}

}  // namespace tavlin

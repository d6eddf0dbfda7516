#pragma once
// Two settings records that differ in every saved key, so that a file mixing them shows.
#include "settings/term_settings.h"

namespace tavlin::testing {

inline TTermSettings SavedA() {
  TTermSettings s;
  s.CommPort = '1';
  s.BaudCode = 24;
  s.ParityChar = 'n';
  s.StopBitsChar = '1';
  s.DataBitsChar = '8';
  s.ModemInit = "ATZ";
  s.DialPrefix = "ATDT";
  s.PhoneNumber = "5550123";
  return s;
}

inline TTermSettings SavedB() {
  TTermSettings s;
  s.CommPort = '3';
  s.BaudCode = 96;
  s.ParityChar = 'e';
  s.StopBitsChar = '2';
  s.DataBitsChar = '7';
  s.ModemInit = "AT&F E1 Q0 V1 X4 S0=0 &C1 &D2 W2 %C0";
  s.DialPrefix = "ATDP";
  s.PhoneNumber = "0049 30 1234 5678 9";
  return s;
}

}  // namespace tavlin::testing

#pragma once
// Parsing of a device definition string "comN:BB,p,d,s": port 1..4, baud rate in hundreds as two
// characters, parity n/o/e, data bits 5..8, stop bits 1 or 2. Shared by the real driver and the
// in-memory double so that both refuse the same strings.
#include <cstdint>
#include <string_view>

#include "core/ascii.h"
#include "platform/comm_driver.h"

namespace tavlin {

// The baud rate a two-character code stands for, 0 for a code that is not one of the rates.
constexpr uint32_t BaudFromCode(char a, char b) {
  struct TEntry {
    char A, B;
    uint32_t Baud;
  };
  constexpr TEntry table[] = {{'1', '1', 110},  {'1', '5', 150},  {'3', '0', 300},
                              {'6', '0', 600},  {'1', '2', 1200}, {'2', '4', 2400},
                              {'4', '8', 4800}, {'9', '6', 9600}, {'1', '9', 19200}};
  for (const TEntry& e : table)
    if (e.A == a && e.B == b) return e.Baud;
  return 0;
}

// 0 and dcb filled when understood; negative and dcb untouched when refused.
inline int ParseCommDefinition(std::string_view text, DCB& dcb) {
  if (text.size() != 13) return -1;
  if (!EqualsIgnoringAsciiCase(text.substr(0, 3), "com")) return -1;
  if (text[3] < '1' || text[3] > '4' || text[4] != ':' || text[7] != ',' || text[9] != ',' || text[11] != ',')
    return -1;
  uint32_t baud = BaudFromCode(text[5], text[6]);
  if (baud == 0) return -1;
  TParity parity;
  switch (AsciiLower(text[8])) {
    case 'n': parity = TParity::None; break;
    case 'o': parity = TParity::Odd; break;
    case 'e': parity = TParity::Even; break;
    default: return -1;
  }
  if (text[10] < '5' || text[10] > '8') return -1;
  if (text[12] != '1' && text[12] != '2') return -1;
  dcb.Id = static_cast<uint8_t>(text[3] - '1');
  dcb.BaudRate = baud;
  dcb.Parity = parity;
  dcb.ByteSize = static_cast<uint8_t>(text[10] - '0');
  dcb.StopBits = static_cast<uint8_t>(text[12] - '0');
  return 0;
}

// The index 0..3 of a device name "Com1".."Com4" (any case), -1 for any other name.
inline int PortIndexFromName(std::string_view name) {
  if (name.size() != 4 || !EqualsIgnoringAsciiCase(name.substr(0, 3), "com")) return -1;
  if (name[3] < '1' || name[3] > '4') return -1;
  return name[3] - '1';
}

}  // namespace tavlin

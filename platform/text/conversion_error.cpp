/*
 * Formats a byte as two hex digits, adding the character for 0x21 to 0x7E; a space gets hex alone.
 */
#include "platform/text/conversion_error.h"

#include <cstdio>

namespace tavlin::hz {

std::string DescribeByte(unsigned char b) {
  char text[16];
  if (b > 0x20 && b < 0x7F)
    std::snprintf(text, sizeof text, "0x%02X '%c'", b, b);
  else
    std::snprintf(text, sizeof text, "0x%02X", b);
  return text;
}

}  // namespace tavlin::hz

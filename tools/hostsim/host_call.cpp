/*
 * Checks a dial string: one character outside the permitted set refuses it, and without a digit it
 * passes only with stay.
 */
#include "tools/hostsim/host_call.h"

namespace tavlin::hostsim {

bool THostCall::Dialable(std::string_view number, bool stay) const {
  bool digit = false;
  for (char d : number) {
    if (d >= '0' && d <= '9')
      digit = true;
    else if (std::string_view("*#,-()WP!@").find(d) == std::string_view::npos)
      return false;
  }
  return digit || stay;
}

}  // namespace tavlin::hostsim

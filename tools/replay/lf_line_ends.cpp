#include "tools/replay/lf_line_ends.h"

namespace tavlin {

void TLfLineEnds::Widen(std::string_view in, std::string& out) {
  for (const char c : in) {
    if (HeldTilde) {
      HeldTilde = false;
      if (!Gb && c == '\n') continue;  // the continuation: neither byte reaches the screen
      out += '~';
      if (!Gb && (c == '~' || c == '{')) {
        out += c;
        Gb = c == '{';
        InPair = false;
        continue;
      }
      if (Gb && c == '}') {
        out += c;
        Gb = false;
        continue;
      }
      // A "~" that begins no escape in GB text began a pair; anything else goes on below.
      if (Gb && c != '\n') {
        out += c;
        continue;
      }
    }
    if (c == '\n') {
      out += "\r\n";
      Gb = false;
    } else if (Gb && InPair) {
      out += c;
      InPair = false;
    } else if (c == '~') {
      HeldTilde = true;
    } else {
      out += c;
      InPair = Gb;
    }
  }
}

void TLfLineEnds::Finish(std::string& out) {
  if (HeldTilde) out += '~';
  HeldTilde = false;
}

}  // namespace tavlin

#pragma once
// For --newline: a capture or archive whose lines end in LF alone, as the terminal takes it with CR
// LF line ends. HZ's line continuation (RFC 1843: "~" and LF outside GB text) joins the two lines,
// as an HZ decoder does; in GB text a LF ends the line and its run, as the screen decodes each line
// on its own. Pieces may cut a "~" from what follows it.
#include <string>
#include <string_view>

namespace tavlin {

class TLfLineEnds {
 public:
  // Appends the next piece, widened, to out.
  void Widen(std::string_view in, std::string& out);
  // The input has ended: a "~" still held goes out as it came.
  void Finish(std::string& out);

 private:
  bool Gb = false;         // between "~{" and "~}"
  bool InPair = false;     // in GB text, after the first byte of a pair
  bool HeldTilde = false;  // a "~" waits for the byte that tells what it is
};

}  // namespace tavlin

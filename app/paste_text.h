#pragma once
// Pasted text as the bytes the line carries, by input mode: in HZ on and Auto HZ as RFC 1843 HZ
// (ASCII as it is with "~" as "~~", GB2312 characters as 7-bit pairs between "~{" and "~}"), in
// Off HZ as GB2312's 8-bit pairs and ASCII as it is. In both, each line end (LF, CR LF or CR) is
// one CR, and a character GB2312 lacks (or a piece of bad UTF-8) goes as "?" and is counted.
#include <cstddef>
#include <string>
#include <string_view>

namespace tavlin {

struct TPasteBytes {
  std::string Bytes;
  std::size_t NotSent = 0;  // characters sent as "?"
};

TPasteBytes EncodePaste(std::string_view utf8, bool hzOff);

}  // namespace tavlin

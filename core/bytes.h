#pragma once
// The terminal stores what the line brings byte for byte, so text is kept as unsigned bytes.
#include <cstdint>

namespace tavlin {

using Byte = unsigned char;

}  // namespace tavlin

#pragma once
// The limits every buffer operation must keep, checked from outside: used by the random-stream tests
// and the fuzzers.
#include <string>

#include "core/screen_lines.h"

namespace tavlin {

// Empty when the buffer holds; otherwise what is wrong, in words.
std::string CheckScreenInvariants(const TScreenLines& lines);

}  // namespace tavlin

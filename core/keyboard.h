#pragma once
// Which bytes a typed character or a cursor key sends to the line, in the three input modes.
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/term_modes.h"

namespace tavlin {

// Virtual-key codes of the keys that send sequences.
inline constexpr int VK_END = 35, VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
                     VK_DELETE = 46;

// The writes, in order, for one typed code. Empty strings are left out: they write nothing.
// modes.AutoHzAfterReturn adds "~{" after a carriage return.
std::vector<std::string> EncodeTypedChar(Byte code, bool hzOff, const TTermModes& modes);
// The one write for a key press, or nothing.
std::optional<std::string> EncodeKeyDown(int virtualKey, bool ctrlDown);

}  // namespace tavlin

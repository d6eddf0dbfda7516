#pragma once
// The platform's directory service: the directory that is current, of any length the system allows.
#include <string>

namespace tavlin {

// The absolute path of the current directory; empty when it cannot be told (it was removed).
std::string CurrentDirectory();

}  // namespace tavlin

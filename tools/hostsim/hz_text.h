#pragma once
// Turns UTF-8 text into what an HZ host sends: ASCII as it is ('~' doubled), Chinese as GB2312 pairs
// with the high bits cleared between "~{" and "~}", and line ends as CR LF. Every line closes its own
// HZ run, since the terminal decodes each screen line on its own.
#include <string>
#include <string_view>

namespace tavlin::hostsim {

// A character without a GB2312 form becomes '?', counted in *missing when given.
std::string EncodeHz(std::string_view utf8, std::size_t* missing = nullptr);

}  // namespace tavlin::hostsim

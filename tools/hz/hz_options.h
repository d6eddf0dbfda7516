#pragma once
// tavlin-hz's command line:
//   tavlin-hz [--decode | --encode] [--errors strict|replace] [-o FILE] [FILE ...]
//   tavlin-hz --help | --version
#include <string>
#include <vector>

#include "platform/text/conversion_error.h"

namespace tavlin::hz {

struct THzOptions {
  bool Encode = false;
  TErrorMode Errors = TErrorMode::Strict;
  std::string Output;              // empty: standard output
  std::vector<std::string> Files;  // empty: standard input; "-" is standard input too
  bool Help = false;
  bool Version = false;
};

// Reads the arguments after the program name. False on a usage error, with its message in error.
bool ParseHzOptions(const std::vector<std::string>& args, THzOptions& options, std::string& error);

extern const char* const kHzHelp;

}  // namespace tavlin::hz

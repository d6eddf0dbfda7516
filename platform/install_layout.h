#pragma once
// Where the programs find their own files, from where the running program lies, so that an
// installation works at any prefix and from a copy of its tree:
//   installed   PREFIX/bin/tavlin         data in PREFIX/share/tavlin/ (help document, samples/)
//   build tree  build/bin/tavlin          data beside the program
#include <filesystem>

namespace tavlin {

inline constexpr const char* SamplesFolderName = "samples";

// The folder of the running program, symbolic links resolved; empty if the system cannot tell.
std::filesystem::path ProgramDirectory();

// The data folder of a program in programDirectory: dataFromProgram (relative to that folder) when
// it is a folder, else the program's folder itself.
std::filesystem::path DataDirectoryFor(const std::filesystem::path& programDirectory,
                                       const std::filesystem::path& dataFromProgram);

// The running program's data folder, by the installation's own layout.
std::filesystem::path DataDirectory();

}  // namespace tavlin

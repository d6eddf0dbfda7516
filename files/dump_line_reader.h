#pragma once
// Reads a text file the way the dump sends it: a CR ends a line and swallows an LF right after it, and
// an LF alone ends a line too, so Linux text files are lines as well; Ctrl-Z (26) ends the file as its
// physical end does; a last line without a line end still counts; a line keeps its first 80
// characters and skips the rest.
#include <cstdint>
#include <cstdio>
#include <string>

namespace tavlin {

inline constexpr std::size_t DumpLineChars = 80;
inline constexpr int CtrlZ = 26;

class TDumpLineReader {
 public:
  // Reads from file, which the caller keeps open.
  explicit TDumpLineReader(std::FILE* file) : File(file) {}

  // The next line's characters (at most 80, NULs included), without its line end. False at the end
  // of the file.
  bool NextLine(std::string& line);

  // Bytes taken from the file so far.
  uint64_t Consumed() const { return Consumed_; }

 private:
  int Get();
  void Unget(int c);

  std::FILE* File;
  bool Ended = false;
  uint64_t Consumed_ = 0;
};

}  // namespace tavlin
